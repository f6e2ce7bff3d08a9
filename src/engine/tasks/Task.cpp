#include "engine/tasks/Task.h"

#include "engine/tasks/Clock.h"

namespace vr360 {

std::coroutine_handle<> Task::FinalAwaiter::await_suspend(Handle handle) noexcept {
    promise_type& promise = handle.promise();
    // After an exception the awaiting task does not go on: control returns to the scheduler,
    // which stops the whole task.
    if (promise.continuation && !(promise.state && promise.state->error)) {
        promise.state->current = promise.continuation;
        return promise.continuation;
    }
    return std::noop_coroutine();
}

std::coroutine_handle<> Task::ChildAwaiter::await_suspend(Handle parentHandle) {
    promise_type& childPromise = child.mHandle.promise();
    childPromise.state = parent->state;
    childPromise.continuation = parentHandle;
    parent->state->current = child.mHandle;
    return child.mHandle;
}

void Task::promise_type::unhandled_exception() noexcept {
    if (state && !state->error) state->error = std::current_exception();
}

std::uint64_t TaskClock::Frame(const TaskState& state) { return state.clock ? state.clock->FrameCount() : 0; }
double TaskClock::Now(const TaskState& state) { return state.clock ? state.clock->Time() : 0.0; }

}  // namespace vr360
