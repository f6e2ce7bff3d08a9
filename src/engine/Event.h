#pragma once
// Event: a multicast event that components subscribe to and unsubscribe from by id.
//
// Every subscription has an owner, the scene object or component whose code the handler runs.
// A handler whose owner is gone (destroyed, or its memory freed) never runs again and is
// dropped; subscribing for an owner that is already gone (or for no owner) is refused and
// returns 0. So a handler that captured its owner may use it without checking.
//
// Raise() calls the handlers subscribed at the moment it starts, in subscription order; a
// handler may subscribe or unsubscribe (itself or others) while it runs: a handler removed
// during a raise is not called afterwards, one added during it waits for the next raise.
//
// Copies and templates, one rule for every callback a component holds: an instance never
// inherits its template's callbacks. Copying an Event gives an empty one, and copying a
// CallbackField (a component's single callback, such as a button's selection callback) gives an
// empty field. Callbacks are bound on the instance after it is made (or, for subscriptions to
// other objects' events, by the instance itself when it becomes active). References to other
// objects (Ref fields) are what a template passes on; see Component::VisitRefs.
//
// Threads: main thread only.

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "engine/ObjectId.h"

namespace vr360 {

template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    Event() = default;
    Event(const Event&) {}
    Event& operator=(const Event&) { return *this; }

    // Returns a non-zero id for Unsubscribe; 0 (nothing subscribed) when `owner` is not alive.
    int Subscribe(ObjectId owner, Handler handler) {
        if (!ObjectDB::Lookup(owner) || !handler) return 0;
        const int id = mNextId++;
        mHandlers.push_back(Entry{id, owner, std::move(handler), true});
        return id;
    }
    int Subscribe(const Object& owner, Handler handler) { return Subscribe(owner.GetId(), std::move(handler)); }

    // Unknown or zero ids are ignored.
    void Unsubscribe(int id) {
        for (auto& entry : mHandlers) {
            if (entry.id == id) entry.live = false;
        }
        if (mRaising == 0) Compact();
    }

    bool HasHandlers() const {
        return std::any_of(mHandlers.begin(), mHandlers.end(), [](const Entry& e) { return e.Runs(); });
    }
    std::size_t HandlerCount() const {
        return static_cast<std::size_t>(std::count_if(mHandlers.begin(), mHandlers.end(), [](const Entry& e) { return e.Runs(); }));
    }

    void Raise(Args... args) {
        ++mRaising;
        const std::size_t count = mHandlers.size();
        for (std::size_t i = 0; i < count; ++i) {
            if (!mHandlers[i].Runs()) {
                mHandlers[i].live = false;
                continue;
            }
            Handler handler = mHandlers[i].handler;  // the vector may grow while it runs
            handler(args...);
        }
        if (--mRaising == 0) Compact();
    }

private:
    struct Entry {
        int id;
        ObjectId owner;
        Handler handler;
        bool live;
        bool Runs() const { return live && ObjectDB::Lookup(owner) != nullptr; }
    };
    void Compact() {
        std::erase_if(mHandlers, [](const Entry& e) { return !e.Runs(); });
    }

    std::vector<Entry> mHandlers;
    int mNextId = 1;
    int mRaising = 0;
};

// A component's single callback field (`Fn` is a std::function type). Assign, test and call it
// like the function it holds; a copy starts empty (see the rule above).
template <class Fn>
class CallbackField {
public:
    CallbackField() = default;
    CallbackField(const CallbackField&) {}
    CallbackField& operator=(const CallbackField&) { return *this; }
    CallbackField& operator=(Fn fn) {
        mFn = std::move(fn);
        return *this;
    }

    explicit operator bool() const { return static_cast<bool>(mFn); }
    // The function itself, for a caller that must keep it while the field may be reassigned.
    const Fn& Get() const { return mFn; }
    template <class... Args>
    void operator()(Args&&... args) const {
        mFn(std::forward<Args>(args)...);
    }

private:
    Fn mFn;
};

}  // namespace vr360
