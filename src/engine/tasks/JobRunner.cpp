/*
 * Runs queued jobs on a fixed set of threads. Enqueue, the workers and the destructor share the
 * queue and the stopping flag under one mutex, but run or abandon jobs outside it. On shutdown the
 * queue is taken over whole, so a woken worker finds it empty and returns.
 */
#include "engine/tasks/JobRunner.h"

#include <algorithm>

#include "engine/Engine.h"
#include "engine/Log.h"

namespace vr360 {

namespace job_detail {

std::string FailureText(const std::string& name, const char* what) {
    std::string text = name + " failed: " + what;
    Log::Error("JobRunner: " + text);
    return text;
}

}  // namespace job_detail

std::size_t JobRunner::DefaultThreadCount() {
    // hardware_concurrency() may return 0, which the clamp raises to 2; 6 cores give 3 and 16 give
    // 4.
    const std::size_t cores = std::thread::hardware_concurrency();
    return std::clamp<std::size_t>(cores / 2, 2, 4);
}

JobRunner::JobRunner(std::size_t threadCount) {
    // Without at least one worker, queued jobs would never end.
    threadCount = std::max<std::size_t>(threadCount, 1);
    mThreads.reserve(threadCount);
    for (std::size_t i = 0; i < threadCount; ++i) mThreads.emplace_back([this] { WorkerLoop(); });
}

JobRunner::~JobRunner() {
    std::deque<std::unique_ptr<job_detail::Job>> left;
    {
        std::lock_guard lock(mMutex);
        mStopping = true;
        left.swap(mQueue);
    }
    mWake.notify_all();
    for (auto& job : left) job->Abandon("job runner stopped");
    for (std::thread& thread : mThreads) thread.join();
}

JobRunner& JobRunner::Current() { return Engine::Current().Owned<JobRunner>(); }

void JobRunner::Enqueue(std::unique_ptr<job_detail::Job> job) {
    {
        std::lock_guard lock(mMutex);
        if (!mStopping) {
            mQueue.push_back(std::move(job));  // leaves `job` empty
        }
    }
    if (job) {
        job->Abandon("job runner stopped");
        return;
    }
    mWake.notify_one();
}

void JobRunner::WorkerLoop() {
    while (true) {
        std::unique_ptr<job_detail::Job> job;
        {
            std::unique_lock lock(mMutex);
            // The condition is tested before sleeping, so a notification sent while this worker
            // was busy is not lost.
            mWake.wait(lock, [this] { return mStopping || !mQueue.empty(); });
            if (mQueue.empty()) return;  // stopping
            job = std::move(mQueue.front());
            mQueue.pop_front();
        }
        job->Run();
    }
}

}  // namespace vr360
