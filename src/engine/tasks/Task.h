#pragma once
// Frame tasks: C++20 coroutines that a behaviour runs one step per frame.
//
//   Task Blink() {
//       while (true) {
//           co_await Seconds{0.5f};
//           Toggle();
//       }
//   }
//   StartTask("Blink", Blink());   // the first step runs at once, up to the first co_await
//
// Awaitables: NextFrame{} (resume in the next frame's task step), Seconds{t} (app time, at the
// earliest in the next frame), Until{predicate} (checked once per frame; no wait when it holds
// already), any object with `bool IsDone() const` (a web request, say; also through a
// shared_ptr), and another Task (runs inside this one; this one resumes when it ends).
//
// Ownership: a Task is move-only and owns its coroutine frame. Once started it is filed by the
// scheduler under its owner behaviour and its name; an owner that is already destroyed starts
// nothing (the frame is destroyed unrun). Stopping it (by name, by handle, all of the
// owner's) or destroying or deactivating its owner destroys the frame, with every local in it.
// The scheduler never changes its list while walking it: tasks started during the walk join
// after it, stopped ones are destroyed once they are not running.
//
// Exceptions: a task that throws (in itself, in a task it awaits or in an Until predicate) is
// stopped where it threw;
// the scheduler logs the task's name and the exception and destroys the frame. The app goes on.
//
// Threads: main thread only.

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "engine/StdCompat.h"

namespace vr360 {

struct NextFrame {};
struct Seconds {
    float seconds = 0.0f;
};
struct Until {
    std::function<bool()> predicate;
};

template <class T>
concept DoneQueryable = requires(const T& t) {
    { t.IsDone() } -> std::convertible_to<bool>;
};

// What a suspended task waits for; owned by the scheduler's entry for the task.
struct TaskWait {
    enum class Kind { None, NextFrame, Seconds, Until };
    Kind kind = Kind::None;
    std::uint64_t suspendedFrame = 0;
    double resumeAtSeconds = 0.0;
    std::function<bool()> predicate;
};

class Clock;

struct TaskState {
    std::coroutine_handle<> current;  // the innermost running coroutine of this task
    TaskWait wait;
    const Clock* clock = nullptr;     // the scheduler's clock, that waits are measured against
    std::exception_ptr error;         // what the task threw; the scheduler stops it
};

class Task {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        std::coroutine_handle<> await_suspend(Handle handle) noexcept;
        void await_resume() noexcept {}
    };

    template <class Fn>
    struct WaitAwaiter {
        promise_type* promise;
        Fn fill;  // fills the wait
        bool ready;
        bool await_ready() const noexcept { return ready; }
        void await_suspend(std::coroutine_handle<>) { fill(*promise); }
        void await_resume() const noexcept {}
    };

    struct ChildAwaiter;

    struct promise_type {
        TaskState* state = nullptr;
        std::coroutine_handle<> continuation;

        Task get_return_object() { return Task(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept;

        auto await_transform(NextFrame);
        auto await_transform(Seconds wait);
        auto await_transform(Until wait);
        ChildAwaiter await_transform(Task child);
        // Defined below, after the Until overload they call: its return type is deduced, and
        // clang needs its definition before a call.
        template <DoneQueryable T>
        auto await_transform(const T& awaited);
        template <DoneQueryable T>
        auto await_transform(const std::shared_ptr<T>& awaited);
    };

    Task() = default;
    explicit Task(Handle handle) : mHandle(handle) {}
    Task(Task&& other) noexcept : mHandle(std::exchange(other.mHandle, {})) {}
    Task& operator=(Task&& other) noexcept {
        if (this != &other) {
            Destroy();
            mHandle = std::exchange(other.mHandle, {});
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task() { Destroy(); }

    bool IsValid() const { return static_cast<bool>(mHandle); }
    bool IsDone() const { return !mHandle || mHandle.done(); }

    // For the scheduler: gives up ownership of the frame.
    Handle Release() { return std::exchange(mHandle, {}); }

private:
    friend struct ChildAwaiter;
    void Destroy() {
        if (mHandle) mHandle.destroy();
        mHandle = {};
    }
    Handle mHandle;
};

struct Task::ChildAwaiter {
    Task child;
    promise_type* parent;
    bool await_ready() const noexcept { return !child.mHandle || child.mHandle.done(); }
    std::coroutine_handle<> await_suspend(Handle parentHandle);
    void await_resume() const noexcept {}
};

inline Task::ChildAwaiter Task::promise_type::await_transform(Task child) {
    return ChildAwaiter{std::move(child), this};
}

// Handle of a started task: stops it even when other tasks share its name.
struct TaskHandle {
    std::uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
};

// The clock values a wait is measured against: those of the scheduler running the task.
struct TaskClock {
    static std::uint64_t Frame(const TaskState& state);
    static double Now(const TaskState& state);
};

inline auto Task::promise_type::await_transform(NextFrame) {
    auto fill = [](promise_type& p) {
        p.state->wait = TaskWait{TaskWait::Kind::NextFrame, TaskClock::Frame(*p.state), 0.0, {}};
    };
    return WaitAwaiter<decltype(fill)>{this, fill, false};
}

inline auto Task::promise_type::await_transform(Seconds wait) {
    double resumeAt = TaskClock::Now(*state) + static_cast<double>(wait.seconds);
    auto fill = [resumeAt](promise_type& p) {
        p.state->wait = TaskWait{TaskWait::Kind::Seconds, TaskClock::Frame(*p.state), resumeAt, {}};
    };
    return WaitAwaiter<decltype(fill)>{this, fill, false};
}

inline auto Task::promise_type::await_transform(Until wait) {
    bool ready = !wait.predicate || wait.predicate();
    auto fill = [predicate = std::move(wait.predicate)](promise_type& p) mutable {
        p.state->wait = TaskWait{TaskWait::Kind::Until, TaskClock::Frame(*p.state), 0.0, std::move(predicate)};
    };
    return WaitAwaiter<decltype(fill)>{this, std::move(fill), ready};
}

template <DoneQueryable T>
auto Task::promise_type::await_transform(const T& awaited) {
    const T* target = &awaited;
    return await_transform(Until{[target] { return static_cast<bool>(target->IsDone()); }});
}

template <DoneQueryable T>
auto Task::promise_type::await_transform(const std::shared_ptr<T>& awaited) {
    std::shared_ptr<T> keep = awaited;
    return await_transform(Until{[keep] { return static_cast<bool>(keep->IsDone()); }});
}

}  // namespace vr360
