#pragma once
// RequestHandle: the owner's hold on a request in flight. Whoever starts a request keeps its
// handle; cancelling the handle, or destroying it (as its owner goes), guarantees that no
// callback of the request starts afterwards, and that one already running on another thread
// has returned before Cancel() does. A later reply then changes nothing.
//
// Threads: Cancel() may be called from any thread, also from inside the request's own callback
// (it then only marks the request; the running callback finishes). RequestState::Run is called
// by the layers that deliver a reply (the HTTP thread, the main-thread queue).
// Ownership: the handle is move-only; the request's steps share its RequestState, so the state
// outlives whichever of the two ends last. A default handle refers to no request.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace vr360 {

class HttpTransferHandle;

// Shared by a request's delivery steps and its owner's handle.
class RequestState {
public:
    // Marks the request cancelled, aborts its transfer, and waits for a step running on another
    // thread to return.
    void Cancel();
    bool IsCancelled() const { return mCancelled.load(std::memory_order_acquire); }

    // Runs `step` unless the request is cancelled; false when it did not run. A step never
    // starts after Cancel() has returned.
    bool Run(const std::function<void()>& step);

    // The transfer that Cancel() aborts (set once it has been submitted).
    void SetTransfer(std::shared_ptr<HttpTransferHandle> transfer);
    // A request this one is built on (the REST request under a service call): Cancel() cancels
    // it too, and so also waits for a step of it that is running.
    void Chain(std::shared_ptr<RequestState> inner);

private:
    std::atomic<bool> mCancelled{false};
    std::mutex mRunMutex;                       // held while a step runs
    std::atomic<std::thread::id> mRunner{};     // the thread running a step, if any
    std::mutex mTransferMutex;                  // guards mTransfer and mInner
    std::shared_ptr<HttpTransferHandle> mTransfer;
    std::shared_ptr<RequestState> mInner;
};

class [[nodiscard]] RequestHandle {
public:
    RequestHandle() = default;
    explicit RequestHandle(std::shared_ptr<RequestState> state) : mState(std::move(state)) {}
    ~RequestHandle() { Cancel(); }
    RequestHandle(RequestHandle&& other) noexcept = default;
    // The request held before is cancelled.
    RequestHandle& operator=(RequestHandle&& other) noexcept;
    RequestHandle(const RequestHandle&) = delete;
    RequestHandle& operator=(const RequestHandle&) = delete;

    void Cancel();
    // Gives the request up without cancelling it (for a layer that keeps it in a handle of its
    // own, see RequestState::Chain).
    std::shared_ptr<RequestState> Release() { return std::move(mState); }
    bool IsValid() const { return mState != nullptr; }
    bool IsCancelled() const { return mState && mState->IsCancelled(); }
    // For the layers that build on a request (the catalogue service runs its own steps on it).
    const std::shared_ptr<RequestState>& State() const { return mState; }

private:
    std::shared_ptr<RequestState> mState;
};

}  // namespace vr360
