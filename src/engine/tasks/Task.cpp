#include "engine/tasks/Task.h"

#include <cstdlib>

#include "engine/Log.h"
#include "engine/tasks/TaskScheduler.h"

namespace vr360 {

std::coroutine_handle<> Task::FinalAwaiter::await_suspend(Handle handle) noexcept {
    promise_type& promise = handle.promise();
    if (promise.continuation) {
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
    Log::Error("A frame task threw an exception; frame tasks must not throw");
    std::abort();
}

std::uint64_t TaskClock::Frame() { return TaskScheduler::CurrentFrame(); }
double TaskClock::Now() { return TaskScheduler::CurrentTime(); }

}  // namespace vr360
