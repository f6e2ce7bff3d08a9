#pragma once
// HttpWorker: the one thread that runs every HTTP transfer of the engine (libcurl's multi
// interface), shared by RestClient and WebRequest.
//
// Threads: Submit and Abort may be called from any thread. Every callback of a transfer (data,
// progress, completion) runs on the worker thread; the completion runs exactly once per
// submitted transfer, also when the transfer is aborted or the worker shuts down at exit.
// Ownership: the worker owns the curl handles. A transfer owns its callbacks, so whatever they
// capture lives until the completion has run.
// Limits: each transfer carries its TransferLimits; every one has a connect time-out and the
// low-speed abort, so none hangs. Redirects are followed (at most MaxRedirects, http and https
// only) within the transfer's RedirectRule.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vr360 {

// How long a transfer may take and how much it may bring. Every transfer ends: it fails when
// no connection is made within the connect time-out, when fewer than LowSpeedBytesPerSecond
// arrive for LowSpeedSeconds, when a total limit is set and passed, or when the body grows past
// MaxBodyBytes. Each failure ends the transfer with an error text that says which rule cut it.
struct TransferLimits {
    long ConnectTimeoutMs = 15000;
    long LowSpeedBytesPerSecond = 1;
    long LowSpeedSeconds = 30;
    long TotalTimeoutMs = 0;          // 0: no total limit (downloads, streams)
    std::uint64_t MaxBodyBytes = 0;   // 0: no size limit (bodies that stream to a file)
    long MaxRedirects = 5;
};

// Where a transfer may be redirected (always only to http or https). A redirect the rule does not
// allow fails the transfer with an error naming it (without its query) and what the rule
// protects, before a byte goes to the other server.
enum class RedirectRule {
    AnyOrigin,   // any server (thumbnails: CDNs answer)
    KeepHttps,   // any server, but never from https to http (packages, installed without a signature)
    SameOrigin,  // only its own scheme, host and port (requests that carry the application key)
};

// Why a redirect from `from` to `location` (absolute, or relative to `from`) breaks `rule`;
// empty when it is allowed.
std::string RedirectRefusal(const std::string& from, const std::string& location, RedirectRule rule);

// What a transfer asks for. Only http and https URLs are fetched (also after a redirect);
// certificate and host name verification are always on.
struct HttpTransfer {
    std::string Url;
    std::string Method = "GET";           // GET, POST, PATCH, DELETE
    std::vector<std::string> Headers;     // "Name: value"
    std::string Body;                     // sent when not empty (or when SendBody is set)
    bool SendBody = false;
    TransferLimits Limits;
    RedirectRule Redirects = RedirectRule::AnyOrigin;

    // Called with each piece of the body as it arrives; returning false fails the transfer.
    std::function<bool(std::string_view)> OnData;
    // Called when the response status line and headers have arrived (status, Content-Length or -1).
    std::function<void(long status, std::int64_t contentLength)> OnHeaders;
    // Called as bytes arrive (received so far, total or 0 when unknown).
    std::function<void(std::int64_t received, std::int64_t total)> OnProgress;
    // Called exactly once at the end. status is 0 when no response arrived; error is empty on a
    // transfer that completed at the transport level (whatever its status).
    std::function<void(long status, const std::string& error)> OnDone;
};

// Error texts of the limits (curl's own texts name the time-outs).
std::string BodyTooLargeError(std::uint64_t maxBytes);

// A submitted transfer; Abort stops it promptly (its OnDone then reports "aborted").
class HttpTransferHandle {
public:
    void Abort();
    bool IsAborted() const { return mAborted.load(std::memory_order_acquire); }

private:
    friend class HttpWorker;
    std::atomic<bool> mAborted{false};
};

class HttpWorker {
public:
    // The process-wide worker, started on first use and stopped at exit.
    static HttpWorker& Instance();

    std::shared_ptr<HttpTransferHandle> Submit(HttpTransfer transfer);

    ~HttpWorker();
    HttpWorker(const HttpWorker&) = delete;
    HttpWorker& operator=(const HttpWorker&) = delete;

private:
    HttpWorker();
    friend class HttpTransferHandle;
    void Wake();

    struct Impl;
    std::unique_ptr<Impl> mImpl;
};

}  // namespace vr360
