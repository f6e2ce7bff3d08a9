#pragma once
// UiEvent: the listeners of a UI control's event (a button's click, a toggle's value change),
// called in the order they were added. Listeners added or removed during a call take effect
// from the next call.
//
// Threads: main thread only.

#include <functional>
#include <utility>
#include <vector>

namespace vr360 {

template <class... Args>
class UiEvent {
public:
    using Listener = std::function<void(Args...)>;

    int AddListener(Listener listener) {
        const int id = mNextId++;
        mListeners.emplace_back(id, std::move(listener));
        return id;
    }
    void RemoveListener(int id) {
        std::erase_if(mListeners, [id](const auto& entry) { return entry.first == id; });
    }
    void RemoveAllListeners() { mListeners.clear(); }
    std::size_t ListenerCount() const { return mListeners.size(); }

    void Invoke(Args... args) const {
        const auto listeners = mListeners;  // a listener may change the list
        for (const auto& entry : listeners) entry.second(args...);
    }

private:
    std::vector<std::pair<int, Listener>> mListeners;
    int mNextId = 1;
};

}  // namespace vr360
