#pragma once
// MainThreadQueue: where worker threads hand work to the main thread. A worker posts a
// function; the engine drains the queue once at the start of each frame, after input and before
// the pending scene load and the per-frame steps, so whatever a posted function stores is in
// place when scene code next runs, and every callback scene code sees runs on the main thread.
//
// Threads: Post() may be called from any thread and never blocks on the main thread's work.
// Drain() and Close() run on the main thread only.
// Ownership: the engine owns the queue through a shared_ptr; a worker that may outlive the
// engine keeps a weak_ptr (see Poster()), so a post after the engine has gone is dropped, not a
// touch of freed memory. A function that is dropped (queue closed) is destroyed unrun.
// Failures: a posted function that throws is logged and the drain goes on with the next one.
// This is where a backend reply visibly lands on the main thread (reply path, step 5: see
// service/CatalogueManager.h).

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace vr360 {

class MainThreadQueue : public std::enable_shared_from_this<MainThreadQueue> {
public:
    using Work = std::function<void()>;
    // A function that posts to a queue; safe to call after the queue is gone.
    using PostFunction = std::function<void(Work)>;

    // Queues `work` for the next drain; false (and `work` is dropped) once the queue is closed.
    bool Post(Work work);

    // Runs, in posting order, everything posted before the call. Work posted while draining
    // (also by the drained functions) waits for the next drain, so one frame's drain ends.
    // Returns how many functions ran.
    std::size_t Drain();

    // Drops what is queued and refuses later posts (engine teardown).
    void Close();

    std::size_t PendingCount() const;

    // Called (on the posting thread, under the queue's lock) when work arrives at a queue that
    // had not asked for a wake since its last drain: the frame loop, waiting for input, wakes
    // for it. None by default; set and cleared on the main thread.
    void SetWakeHook(std::function<void()> wake);

    // A post function bound to this queue through a weak_ptr; the queue must be owned by a
    // shared_ptr.
    PostFunction Poster();

private:
    mutable std::mutex mMutex;  // guards mPending and mClosed
    std::vector<Work> mPending;
    bool mClosed = false;
    std::function<void()> mWake;
    bool mWakeAsked = false;  // since the last drain
};

}  // namespace vr360
