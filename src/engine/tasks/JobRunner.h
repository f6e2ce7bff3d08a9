#pragma once
// JobRunner: a fixed pool of a few worker threads for work a frame must not wait for (decoding
// images, writing cache files, extracting packages). A frame task waits for a job like this:
//
//   JobResult<PixelImage> decode = RunJob([bytes = std::move(bytes)] { return DecodeImage(bytes); });
//   co_await decode;                       // checked once per frame; resumes on the main thread
//   if (decode.Succeeded()) Upload(decode.Value());
//   else Log::Info(decode.Error());
//
// `co_await RunJob(std::move(fn));` waits for a job whose value is not needed. Name the lambda
// first: GCC 12 destroys a lambda temporary written inside a co_await expression twice, which
// frees its captures twice (the same holds for `co_await Until{[owned] {...}}`).
//
// Threads: Run(), RunJob() and every JobResult method are for one thread, the one that started
// the job (the main thread in the app). The job function runs on a worker thread and must own
// everything it touches: capture values, never scene objects or references to them. A job
// whose function accepts a std::stop_token is handed one; it is asked to stop when its handle
// is cancelled or dropped, and may end early (what it returns then is dropped anyway).
//
// Ownership: a JobResult owns the caller's side of one job. The worker publishes the value or
// the error before the done flag (release), IsDone() reads it with acquire. Cancelling the
// handle or destroying it (with the frame task that holds it) is always safe: a job not yet
// started is skipped, a running job finishes on its worker and its result is dropped with the
// worker's share of the state. A cancelled or empty handle reports done, with the error
// "cancelled", so a task that still waits on it resumes.
//
// Failures: a job that throws delivers an error ("<name> failed: <what>") with a log line; the
// exception never leaves the worker. A job still queued when its runner is destroyed ends with
// the error "job runner stopped"; running ones are finished first.

#include <atomic>
#include <concepts>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/StdCompat.h"

namespace vr360 {

namespace job_detail {

// What the worker and the handle share; fields other than the flags are written by the worker
// before `done` is set and read by the handle only after it saw `done`.
struct StateBase {
    std::atomic<bool> done{false};
    std::stop_source stop;
    std::string name;
    std::string error;
};

template <class T>
struct State : StateBase {
    std::optional<T> value;
};

template <>
struct State<void> : StateBase {};

// One queued job; type-erased so the queue holds move-only functions.
class Job {
public:
    virtual ~Job() = default;
    virtual void Run() = 0;
    // Ends the job without running it (its runner is going away).
    virtual void Abandon(const char* reason) = 0;
};

// Logs a job's failure; kept out of line so the header needs no logging.
std::string FailureText(const std::string& name, const char* what);

template <class Fn>
constexpr bool kTakesStopToken = std::invocable<Fn&, std::stop_token>;

template <class Fn>
using ResultOf = std::decay_t<
    typename std::conditional_t<kTakesStopToken<Fn>, std::invoke_result<Fn&, std::stop_token>, std::invoke_result<Fn&>>::type>;

template <class T, class Fn>
class TypedJob final : public Job {
public:
    TypedJob(std::shared_ptr<State<T>> state, Fn fn) : mState(std::move(state)), mFn(std::move(fn)) {}

    void Run() override {
        State<T>& state = *mState;
        if (!state.stop.stop_requested()) {
            try {
                if constexpr (std::is_void_v<T>) {
                    Call();
                } else {
                    state.value.emplace(Call());
                }
            } catch (const std::exception& e) {
                state.error = FailureText(state.name, e.what());
            } catch (...) {
                state.error = FailureText(state.name, "unknown exception");
            }
        } else {
            state.error = "cancelled";
        }
        state.done.store(true, std::memory_order_release);
    }

    void Abandon(const char* reason) override {
        mState->error = reason;
        mState->done.store(true, std::memory_order_release);
    }

private:
    decltype(auto) Call() {
        if constexpr (kTakesStopToken<Fn>) {
            return mFn(mState->stop.get_token());
        } else {
            return mFn();
        }
    }

    std::shared_ptr<State<T>> mState;
    Fn mFn;
};

}  // namespace job_detail

template <class T>
class JobResult {
public:
    JobResult() = default;
    explicit JobResult(std::shared_ptr<job_detail::State<T>> state) : mState(std::move(state)) {}
    JobResult(JobResult&& other) noexcept = default;
    JobResult& operator=(JobResult&& other) noexcept {
        if (this != &other) {
            Cancel();
            mState = std::move(other.mState);
        }
        return *this;
    }
    JobResult(const JobResult&) = delete;
    JobResult& operator=(const JobResult&) = delete;
    ~JobResult() { Cancel(); }

    // True once the job has ended (or the handle was cancelled or is empty).
    bool IsDone() const { return !mState || mState->done.load(std::memory_order_acquire); }
    // True when the job ended with a value (for void jobs: without an error).
    bool Succeeded() const { return IsDone() && mState && mState->error.empty(); }
    // Empty while running and after success.
    const std::string& Error() const {
        static const std::string kCancelled = "cancelled";
        static const std::string kNone;
        if (!mState) return kCancelled;
        return IsDone() ? mState->error : kNone;
    }
    // The value; only when Succeeded().
    template <class U = T>
        requires(!std::is_void_v<U>)
    U& Value() {
        return *mState->value;
    }
    template <class U = T>
        requires(!std::is_void_v<U>)
    const U& Value() const {
        return *mState->value;
    }

    // Gives the job up: it is skipped when not started, asked to stop when it takes a stop
    // token, and its result is dropped. The handle then reports done with "cancelled".
    void Cancel() {
        if (!mState) return;
        mState->stop.request_stop();
        mState.reset();
    }

private:
    std::shared_ptr<job_detail::State<T>> mState;
};

class JobRunner {
public:
    // Two to four threads, by the machine's cores.
    static std::size_t DefaultThreadCount();

    explicit JobRunner(std::size_t threadCount = DefaultThreadCount());
    // Ends queued jobs with "job runner stopped", waits for the running ones.
    ~JobRunner();
    JobRunner(const JobRunner&) = delete;
    JobRunner& operator=(const JobRunner&) = delete;

    // Queues `fn` (callable as fn() or fn(std::stop_token)); jobs start in the order queued.
    // `name` is used in the error and log line of a job that throws.
    template <class Fn>
    auto Run(Fn fn, std::string name = "job") -> JobResult<job_detail::ResultOf<Fn>> {
        using T = job_detail::ResultOf<Fn>;
        auto state = std::make_shared<job_detail::State<T>>();
        state->name = std::move(name);
        Enqueue(std::make_unique<job_detail::TypedJob<T, Fn>>(state, std::move(fn)));
        return JobResult<T>(std::move(state));
    }

    std::size_t ThreadCount() const { return mThreads.size(); }

    // The current engine's runner (main thread), made on first use and stopped with the engine,
    // after its scene: the jobs of the scene's tasks are cancelled by then, and running ones
    // are waited for.
    static JobRunner& Current();

private:
    void Enqueue(std::unique_ptr<job_detail::Job> job);
    void WorkerLoop();

    std::mutex mMutex;
    std::condition_variable mWake;
    std::deque<std::unique_ptr<job_detail::Job>> mQueue;
    bool mStopping = false;
    std::vector<std::thread> mThreads;
};

// Runs `fn` on the current engine's runner (see JobRunner::Run).
template <class Fn>
auto RunJob(Fn fn, std::string name = "job") {
    return JobRunner::Current().Run(std::move(fn), std::move(name));
}

}  // namespace vr360
