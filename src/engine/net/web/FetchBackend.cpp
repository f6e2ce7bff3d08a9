// The browser's HTTP backend: the page's fetch (emscripten_fetch) on a worker thread of its own,
// where a synchronous fetch is allowed, so each transfer runs whole before the next. What the
// browser decides itself differs from the desktop (the README says so): it follows redirects
// before the page sees them, so no RedirectRule can refuse one; the connect and low-speed limits
// are its own; the body arrives whole, so OnData sees one piece and an Abort takes effect between
// transfers. The total time-out, the body limit and the http/https rule are kept.
#include <emscripten/fetch.h>

#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include "engine/net/HttpBackend.h"

namespace vr360 {
namespace {

class FetchBackend final : public HttpBackend {
public:
    FetchBackend() : mThread([this] { Run(); }) {}

    ~FetchBackend() override {
        {
            std::lock_guard lock(mMutex);
            mStopping = true;
        }
        mWake.notify_all();
        // The last reference may go inside a completion, on the worker itself.
        if (mThread.get_id() == std::this_thread::get_id()) {
            mThread.detach();
        } else if (mThread.joinable()) {
            mThread.join();
        }
    }

    std::shared_ptr<HttpTransferHandle> Submit(HttpTransfer transfer) override {
        auto handle = std::make_shared<HttpTransferHandle>();
        {
            std::lock_guard lock(mMutex);
            if (!mStopping) {
                mQueue.push_back(Job{std::move(transfer), handle});
                mWake.notify_one();
                return handle;
            }
        }
        if (transfer.OnDone) transfer.OnDone(0, "shutting down");
        return handle;
    }

private:
    struct Job {
        HttpTransfer transfer;
        std::shared_ptr<HttpTransferHandle> handle;
    };

    void Run() {
        while (true) {
            Job job;
            {
                std::unique_lock lock(mMutex);
                mWake.wait(lock, [this] { return mStopping || !mQueue.empty(); });
                if (mQueue.empty()) return;
                job = std::move(mQueue.front());
                mQueue.pop_front();
                if (mStopping) {
                    lock.unlock();
                    Finish(job, 0, "shutting down");
                    continue;
                }
            }
            if (job.handle->IsAborted()) {
                Finish(job, 0, "aborted");
            } else {
                Fetch(job);
            }
        }
    }

    static void Finish(Job& job, long status, const std::string& error) {
        if (job.transfer.OnDone) job.transfer.OnDone(status, error);
    }

    static void Fetch(Job& job) {
        HttpTransfer& transfer = job.transfer;
        if (transfer.Url.rfind("http://", 0) != 0 && transfer.Url.rfind("https://", 0) != 0) {
            Finish(job, 0, "only http and https addresses are fetched: " + transfer.Url);
            return;
        }
        emscripten_fetch_attr_t attr;
        emscripten_fetch_attr_init(&attr);
        std::strncpy(attr.requestMethod, transfer.Method.c_str(), sizeof attr.requestMethod - 1);
        attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY | EMSCRIPTEN_FETCH_SYNCHRONOUS;
        if (transfer.Limits.TotalTimeoutMs > 0) attr.timeoutMSecs = static_cast<unsigned>(transfer.Limits.TotalTimeoutMs);
        // "Name: value" lines as the name and value pairs fetch takes, ending with a null.
        std::vector<std::string> parts;
        for (const auto& header : transfer.Headers) {
            const auto colon = header.find(':');
            if (colon == std::string::npos) continue;
            parts.push_back(header.substr(0, colon));
            const auto value = header.find_first_not_of(' ', colon + 1);
            parts.push_back(value == std::string::npos ? std::string() : header.substr(value));
        }
        std::vector<const char*> headers;
        for (const auto& part : parts) headers.push_back(part.c_str());
        headers.push_back(nullptr);
        attr.requestHeaders = headers.data();
        if (!transfer.Body.empty() || transfer.SendBody) {
            attr.requestData = transfer.Body.data();
            attr.requestDataSize = transfer.Body.size();
        }
        emscripten_fetch_t* fetch = emscripten_fetch(&attr, transfer.Url.c_str());
        if (!fetch) {
            Finish(job, 0, "could not start the transfer");
            return;
        }
        const long status = fetch->status;
        const auto bytes = static_cast<std::uint64_t>(fetch->numBytes);
        std::string error;
        if (status == 0) {
            // The browser tells no more than that.
            error = "the transfer failed (no connection, a time-out, or the server refused this page)";
        } else {
            if (transfer.OnHeaders) transfer.OnHeaders(status, static_cast<std::int64_t>(bytes));
            if (transfer.Limits.MaxBodyBytes && bytes > transfer.Limits.MaxBodyBytes) {
                error = BodyTooLargeError(transfer.Limits.MaxBodyBytes);
            } else if (job.handle->IsAborted()) {
                error = "aborted";
            } else {
                const auto size = static_cast<std::int64_t>(bytes);
                if (transfer.OnProgress) transfer.OnProgress(size, size);
                if (bytes && transfer.OnData && !transfer.OnData(std::string_view(fetch->data, bytes))) {
                    error = "the transfer was stopped by its receiver";
                }
            }
        }
        emscripten_fetch_close(fetch);
        Finish(job, error.empty() ? status : 0, error);
    }

    std::mutex mMutex;  // guards the fields below
    std::condition_variable mWake;
    std::deque<Job> mQueue;
    bool mStopping = false;
    std::thread mThread;  // last: it starts once the fields above exist
};

}  // namespace

std::shared_ptr<HttpBackend> MakeHttpBackend() { return std::make_shared<FetchBackend>(); }

}  // namespace vr360
