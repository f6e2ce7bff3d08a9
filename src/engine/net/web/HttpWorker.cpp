// HttpWorker in the browser: the page's fetch (emscripten_fetch) instead of libcurl, on the same
// one worker thread, where a synchronous fetch is allowed and so each transfer runs whole before
// the next. What the browser decides itself differs from the desktop, as the README says:
// redirects are followed by the browser (a transfer with credentials cannot refuse one before it
// is followed), the connect and low-speed limits are the browser's, and the body arrives whole,
// so OnData sees one piece and an Abort takes effect between transfers. The total time-out, the
// body limit and the http/https rule are kept.
#include "engine/net/HttpWorker.h"

#include <emscripten/fetch.h>

#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

namespace vr360 {

struct HttpWorker::Impl {
    struct Job {
        HttpTransfer transfer;
        std::shared_ptr<HttpTransferHandle> handle;
    };
    std::mutex mutex;  // guards the fields below
    std::condition_variable wake;
    std::deque<Job> queue;
    bool stopping = false;
    std::thread thread;

    void Run() {
        while (true) {
            Job job;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [this] { return stopping || !queue.empty(); });
                if (queue.empty()) return;
                job = std::move(queue.front());
                queue.pop_front();
                if (stopping) {
                    lock.unlock();
                    Finish(job, 0, "aborted");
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
        attr.timeoutMSecs = transfer.Limits.TotalTimeoutMs > 0 ? static_cast<unsigned>(transfer.Limits.TotalTimeoutMs) : 0;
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
            // The browser tells no more: no connection, a time-out, or a server that does not
            // allow the page's origin.
            error = "the transfer failed (no connection, a time-out, or the server refused this page)";
        } else {
            if (transfer.OnHeaders) transfer.OnHeaders(status, static_cast<std::int64_t>(bytes));
            if (transfer.Limits.MaxBodyBytes && bytes > transfer.Limits.MaxBodyBytes) {
                error = BodyTooLargeError(transfer.Limits.MaxBodyBytes);
            } else if (job.handle->IsAborted()) {
                error = "aborted";
            } else {
                if (transfer.OnProgress) transfer.OnProgress(static_cast<std::int64_t>(bytes), static_cast<std::int64_t>(bytes));
                if (bytes && transfer.OnData && !transfer.OnData(std::string_view(fetch->data, bytes))) {
                    error = "the transfer was stopped by its receiver";
                }
            }
        }
        emscripten_fetch_close(fetch);
        Finish(job, error.empty() ? status : (status ? status : 0), error);
    }
};

HttpWorker& HttpWorker::Instance() {
    static HttpWorker worker;
    return worker;
}

HttpWorker::HttpWorker() : mImpl(std::make_unique<Impl>()) {
    mImpl->thread = std::thread([impl = mImpl.get()] { impl->Run(); });
}

HttpWorker::~HttpWorker() {
    {
        std::lock_guard lock(mImpl->mutex);
        mImpl->stopping = true;
    }
    mImpl->wake.notify_all();
    if (mImpl->thread.joinable()) mImpl->thread.join();
}

std::shared_ptr<HttpTransferHandle> HttpWorker::Submit(HttpTransfer transfer) {
    auto handle = std::make_shared<HttpTransferHandle>();
    {
        std::lock_guard lock(mImpl->mutex);
        if (!mImpl->stopping) {
            mImpl->queue.push_back(Impl::Job{std::move(transfer), handle});
            transfer = {};
        }
    }
    if (transfer.OnDone) transfer.OnDone(0, "aborted");  // refused after shutdown
    mImpl->wake.notify_one();
    return handle;
}

void HttpWorker::Wake() { mImpl->wake.notify_one(); }

void HttpTransferHandle::Abort() {
    if (mAborted.exchange(true, std::memory_order_acq_rel)) return;
    HttpWorker::Instance().Wake();
}

}  // namespace vr360
