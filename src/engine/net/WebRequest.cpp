/*
 * Runs one GET and lets its owner poll the outcome. The constructor picks the backend and copies
 * the default limits; Send() hands that backend three callbacks, which fill a State shared with
 * the request: headers set the status, body pieces go to memory or a file, and completion settles
 * the error. The callbacks hold the State, not the request, so the request may be destroyed while
 * they can still run. The done flag is stored last, and the accessors for error, status and body
 * return empty values until they see it.
 */
#include "engine/net/WebRequest.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "engine/net/HttpBackend.h"
#include "engine/net/LocalFileReader.h"
#include "engine/storage/FileStore.h"
#include "engine/storage/KillPoint.h"

namespace vr360 {

struct WebRequest::State {
    // Written on the worker only; read by the owner after mDone (acquire).
    std::vector<std::uint8_t> data;
    // Empty means no failure so far; completion decides success by this text alone.
    std::string error;
    long status = 0;
    // Null until the first body piece arrives, so an error page never opens it.
    std::unique_ptr<StoredFileWriter> file;  // the body's file (the store keeps installed files)
    std::string filePath;
    bool toFile = false;
    bool httpError = false;

    std::atomic<std::uint64_t> received{0};
    std::atomic<std::int64_t> total{-1};
    std::atomic<bool> done{false};
    std::atomic<bool> failed{false};
};

namespace {

// Opens the body's file, replacing one already there; false with the state's error set.
bool OpenBodyFile(WebRequest::State& state) {
    std::error_code ec;
    std::filesystem::remove(state.filePath, ec);
    state.file = StoredFiles().Create(state.filePath, ec);
    if (!state.file) state.error = "cannot write " + state.filePath + ": " + ec.message();
    return state.file != nullptr;
}

}  // namespace

void WebRequest::SetDefaultLimits(const TransferLimits& limits) { Network().webLimits = limits; }

TransferLimits WebRequest::DefaultLimits() { return Network().webLimits; }

std::unique_ptr<WebRequest> WebRequest::Get(std::string url, std::uint64_t maxBytes) {
    auto request = std::unique_ptr<WebRequest>(new WebRequest(std::move(url), {}));
    // Replaces the default body limit even when maxBytes is 0; GetToFile keeps the default one.
    request->mLimits.MaxBodyBytes = maxBytes;
    return request;
}

std::unique_ptr<WebRequest> WebRequest::GetToFile(std::string url, std::string filePath) {
    return std::unique_ptr<WebRequest>(new WebRequest(std::move(url), std::move(filePath)));
}

WebRequest::WebRequest(std::string url, std::string filePath)
    : mUrl(std::move(url)), mFilePath(std::move(filePath)), mLimits(DefaultLimits()), mState(std::make_shared<State>()) {
    // The backend that will run it, kept from now: a file:// URL is read from disk, any other
    // is fetched.
    NetworkContext& network = Network();
    mBackend = LocalFileReader::IsFileUrl(mUrl) ? network.Files() : network.http;
    mState->toFile = !mFilePath.empty();
    mState->filePath = mFilePath;
}

WebRequest::~WebRequest() {
    if (mHandle && !IsDone()) mHandle->Abort();
}

void WebRequest::Send() {
    // The handle stays set after completion or an abort, so a request runs at most once.
    if (mHandle) return;
    HttpTransfer transfer;
    transfer.Url = mUrl;
    transfer.Limits = mLimits;
    transfer.Redirects = mRedirects;
    std::shared_ptr<State> state = mState;
    transfer.OnHeaders = [state](long status, std::int64_t length) {
        state->status = status;
        state->httpError = status < 200 || status > 299;
        // For an error status the total stays -1, which keeps Progress() at 0.
        if (!state->httpError) state->total.store(length, std::memory_order_relaxed);
    };
    transfer.OnData = [state](std::string_view piece) {
        // Returning true lets the transfer run to its end, so that OnDone reports the HTTP status
        // instead of a stop by the receiver.
        if (state->httpError) return true;  // an error page is not the body asked for
        if (state->toFile) {
            if (!state->file && !OpenBodyFile(*state)) return false;
            KillPoint::Reached("write a downloaded file");
            if (const std::error_code ec = state->file->Write(piece.data(), piece.size())) {
                state->error = "cannot write " + state->filePath + ": " + ec.message();
                return false;
            }
        } else {
            state->data.insert(state->data.end(), piece.begin(), piece.end());
        }
        state->received.fetch_add(piece.size(), std::memory_order_relaxed);
        return true;
    };
    transfer.OnDone = [state](long status, const std::string& error) {
        if (state->file) {
            // Closing can fail too; an earlier write error keeps precedence as the cause.
            if (const std::error_code ec = state->file->Close(); ec && state->error.empty()) {
                state->error = "cannot write " + state->filePath + ": " + ec.message();
            }
            state->file.reset();
        }
        if (!state->error.empty()) {
            // A write failure of our own; keep its text.
        } else if (!error.empty()) {
            state->error = error;
        } else {
            // The other branches leave the status from OnHeaders: a 200 reply whose write fails
            // ends with IsError() true and ResponseCode() 200.
            state->status = status;
            if (status < 200 || status > 299) state->error = "HTTP error " + std::to_string(status);
        }
        const bool failed = !state->error.empty();
        // The swap frees the memory at once; clear() would keep the capacity.
        if (failed) std::vector<std::uint8_t>().swap(state->data);  // nothing of a failed body is kept
        if (state->toFile) {
            std::error_code ignored;
            if (failed) {
                std::filesystem::remove(state->filePath, ignored);
            } else if (!std::filesystem::exists(state->filePath, ignored)) {
                // An empty body never opened the file; the caller still gets its (empty) file.
                if (OpenBodyFile(*state)) {
                    state->file->Close();
                    state->file.reset();
                }
            }
        }
        state->failed.store(failed, std::memory_order_relaxed);
        // Must stay the last store: its release makes the plain fields above visible to a thread
        // that reads true with acquire.
        state->done.store(true, std::memory_order_release);
    };
    // The callbacks may run before this assignment, so they must not rely on mHandle.
    mHandle = mBackend->Submit(std::move(transfer));
}

void WebRequest::Abort() {
    // Before Send() this does nothing, and a later Send() still starts the transfer.
    if (mHandle) mHandle->Abort();
}

bool WebRequest::IsDone() const { return mState->done.load(std::memory_order_acquire); }

float WebRequest::Progress() const {
    if (IsDone()) return mState->failed.load(std::memory_order_relaxed) ? 0.0f : 1.0f;
    const std::int64_t total = mState->total.load(std::memory_order_relaxed);
    // Covers an unknown length (-1) and avoids dividing by zero.
    if (total <= 0) return 0.0f;
    const double ratio = static_cast<double>(mState->received.load(std::memory_order_relaxed)) / static_cast<double>(total);
    // 50 of 200 bytes gives 0.25; 200 of 200 gives 0.999 until completion, so 1 is reported only
    // after success.
    return ratio >= 1.0 ? 0.999f : static_cast<float>(ratio);
}

std::uint64_t WebRequest::ReceivedBytes() const { return mState->received.load(std::memory_order_relaxed); }

std::int64_t WebRequest::ExpectedBytes() const { return mState->total.load(std::memory_order_relaxed); }

// False while running as well, so check IsDone() before taking it as success.
bool WebRequest::IsError() const { return IsDone() && mState->failed.load(std::memory_order_relaxed); }

const std::string& WebRequest::Error() const {
    // A static gives the returned reference something to refer to while the worker may still be
    // writing the real text.
    static const std::string kNone;
    return IsDone() ? mState->error : kNone;
}

long WebRequest::ResponseCode() const { return IsDone() ? mState->status : 0; }

const std::vector<std::uint8_t>& WebRequest::Data() const {
    static const std::vector<std::uint8_t> kEmpty;
    return IsDone() ? mState->data : kEmpty;
}

// Copies the body on each call; empty for a request that streams to a file.
std::string WebRequest::Text() const {
    const auto& data = Data();
    return std::string(data.begin(), data.end());
}

}  // namespace vr360
