/*
 * Passes functions from the posting threads to the draining one through a vector under a mutex.
 * Drain swaps the vector out and runs the batch unlocked, so a posted function can itself post
 * without deadlock. With a wake hook set, the first post after a drain calls it and later ones
 * stay silent until the next drain.
 */
#include "engine/tasks/MainThreadQueue.h"

#include <exception>
#include <string>

#include "engine/Log.h"

namespace vr360 {

bool MainThreadQueue::Post(Work work) {
    if (!work) return false;
    std::unique_lock lock(mMutex);
    if (mClosed) {
        lock.unlock();
        return false;  // `work` is destroyed here, outside the lock
    }
    mPending.push_back(std::move(work));
    if (mWake && !mWakeAsked) {
        mWakeAsked = true;
        mWake();
    }
    return true;
}

std::size_t MainThreadQueue::Drain() {
    std::vector<Work> batch;
    {
        std::lock_guard lock(mMutex);
        batch.swap(mPending);
        mWakeAsked = false;
    }
    for (Work& work : batch) {
        try {
            work();
        } catch (const std::exception& e) {
            Log::Error(std::string("posted work failed: ") + e.what());
        } catch (...) {
            Log::Error("posted work failed");
        }
        work = nullptr;  // what it captured goes now, on the main thread
    }
    return batch.size();
}

void MainThreadQueue::Close() {
    // Declared outside the locked block, so the dropped functions and their captures are destroyed
    // after the mutex is released.
    std::vector<Work> dropped;
    {
        std::lock_guard lock(mMutex);
        mClosed = true;
        dropped.swap(mPending);
    }
}

void MainThreadQueue::SetWakeHook(std::function<void()> wake) {
    std::lock_guard lock(mMutex);
    mWake = std::move(wake);
    mWakeAsked = false;
}

std::size_t MainThreadQueue::PendingCount() const {
    std::lock_guard lock(mMutex);
    return mPending.size();
}

MainThreadQueue::PostFunction MainThreadQueue::Poster() {
    // Empty when no shared_ptr owns the queue; posts are then silently dropped.
    std::weak_ptr<MainThreadQueue> weak = weak_from_this();
    return [weak](Work work) {
        if (auto queue = weak.lock()) queue->Post(std::move(work));
    };
}

}  // namespace vr360
