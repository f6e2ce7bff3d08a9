#pragma once
// UiEvent: the listeners of a UI control's event (a button's click, a toggle's value change),
// called in the order they were added. It is the engine's Event under the names UI code uses;
// like it, every listener has an owner (a listener whose owner is gone never runs), and a
// control copied from a template starts with no listeners of its own.
//
// Threads: main thread only.

#include <utility>

#include "engine/Event.h"

namespace vr360 {

template <class... Args>
class UiEvent : public Event<Args...> {
public:
    using Listener = typename Event<Args...>::Handler;

    int AddListener(const Object& owner, Listener listener) { return this->Subscribe(owner, std::move(listener)); }
    void RemoveListener(int id) { this->Unsubscribe(id); }
    void Invoke(Args... args) { this->Raise(args...); }
};

}  // namespace vr360
