/*
 * Makes cancellation final across threads. Run holds one mutex for the length of a step and Cancel
 * passes through it to wait, while a second mutex guards the links to the transfer and inner
 * request.
 */
#include "engine/net/RequestHandle.h"

#include "engine/net/HttpBackend.h"

namespace vr360 {

void RequestState::Cancel() {
    // Set before the links are read. SetTransfer and Chain store first and test afterwards, so
    // whichever side comes second sees the other and aborts.
    mCancelled.store(true, std::memory_order_release);
    std::shared_ptr<HttpTransferHandle> transfer;
    std::shared_ptr<RequestState> inner;
    {
        std::lock_guard lock(mTransferMutex);
        transfer = mTransfer;
        inner = mInner;
    }
    if (transfer) transfer->Abort();
    if (inner) inner->Cancel();
    // Called from the running step itself: waiting would never end, and that step is the
    // caller's own code, which knows it cancelled.
    if (mRunner.load(std::memory_order_acquire) == std::this_thread::get_id()) return;
    std::lock_guard wait(mRunMutex);
}

bool RequestState::Run(const std::function<void()>& step) {
    std::lock_guard lock(mRunMutex);
    if (IsCancelled()) return false;
    mRunner.store(std::this_thread::get_id(), std::memory_order_release);
    // Clears the id even if the step throws, and before the lock is released; a stale id would let
    // a later Cancel on this thread skip its wait.
    struct ClearRunner {
        std::atomic<std::thread::id>& runner;
        ~ClearRunner() { runner.store(std::thread::id{}, std::memory_order_release); }
    } clear{mRunner};
    step();
    return true;
}

void RequestState::SetTransfer(std::shared_ptr<HttpTransferHandle> transfer) {
    {
        std::lock_guard lock(mTransferMutex);
        mTransfer = transfer;
    }
    if (transfer && IsCancelled()) transfer->Abort();
}

void RequestState::Chain(std::shared_ptr<RequestState> inner) {
    {
        std::lock_guard lock(mTransferMutex);
        mInner = inner;
    }
    if (inner && IsCancelled()) inner->Cancel();
}

RequestHandle& RequestHandle::operator=(RequestHandle&& other) noexcept {
    if (this != &other) {
        // May block until a running step of the old request returns.
        Cancel();
        mState = std::move(other.mState);
    }
    return *this;
}

void RequestHandle::Cancel() {
    if (mState) mState->Cancel();
}

}  // namespace vr360
