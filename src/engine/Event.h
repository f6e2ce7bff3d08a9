#pragma once
// Event: a multicast event that components subscribe to and unsubscribe from by id.
//
// Raise() calls the handlers subscribed at the moment it starts, in subscription order; a
// handler may subscribe or unsubscribe (itself or others) while it runs: a handler removed
// during a raise is not called afterwards, one added during it waits for the next raise.
//
// Copying an Event gives an empty one: a component cloned from a template subscribes anew
// when it becomes active, it never inherits the template's subscribers.
//
// Threads: main thread only.

#include <algorithm>
#include <functional>
#include <vector>

namespace vr360 {

template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    Event() = default;
    Event(const Event&) {}
    Event& operator=(const Event&) { return *this; }

    // Returns a non-zero id for Unsubscribe.
    int Subscribe(Handler handler) {
        const int id = mNextId++;
        mHandlers.push_back(Entry{id, std::move(handler), true});
        return id;
    }
    // Unknown or zero ids are ignored.
    void Unsubscribe(int id) {
        for (auto& entry : mHandlers) {
            if (entry.id == id) entry.live = false;
        }
        if (mRaising == 0) Compact();
    }

    bool HasHandlers() const {
        return std::any_of(mHandlers.begin(), mHandlers.end(), [](const Entry& e) { return e.live; });
    }
    std::size_t HandlerCount() const {
        return static_cast<std::size_t>(std::count_if(mHandlers.begin(), mHandlers.end(), [](const Entry& e) { return e.live; }));
    }

    void Raise(Args... args) {
        ++mRaising;
        const std::size_t count = mHandlers.size();
        for (std::size_t i = 0; i < count; ++i) {
            if (!mHandlers[i].live) continue;
            Handler handler = mHandlers[i].handler;  // the vector may grow while it runs
            handler(args...);
        }
        if (--mRaising == 0) Compact();
    }

private:
    struct Entry {
        int id;
        Handler handler;
        bool live;
    };
    void Compact() {
        std::erase_if(mHandlers, [](const Entry& e) { return !e.live; });
    }

    std::vector<Entry> mHandlers;
    int mNextId = 1;
    int mRaising = 0;
};

}  // namespace vr360
