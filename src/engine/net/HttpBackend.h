#pragma once
// HttpBackend: what runs the engine's HTTP transfers, one implementation a platform (desktop:
// libcurl's multi interface on a thread of its own, HttpWorker; browser: fetch). RestClient and
// WebRequest build an HttpTransfer and hand it to the current engine's backend (Network()); file://
// URLs go to the engine's file reader instead (LocalFileReader), through the same interface.
//
// Threads: Submit and a handle's Abort may be called from any thread. Every callback of a
// transfer (data, headers, progress, completion) runs on a thread of the backend, never on the
// caller's; the completion runs exactly once per submitted transfer, also when the transfer is
// aborted or the backend shuts down (with the engine that owns it: "shutting down").
// Ownership: the backend owns each transfer, and so its callbacks, until the completion has run;
// whatever they capture lives that long. The engine owns the backend (Network() below); a
// request keeps it alive while its transfer runs.
// Failures: every failure ends the transfer with status 0 and an error text (no connection,
// a time-out, a limit passed, a refused redirect, "aborted"); an HTTP status of any value is a
// completed transfer with an empty error. Nothing here throws across a thread.
// Limits: each transfer carries its TransferLimits; every one has a connect time-out and the
// low-speed abort, so none hangs. Redirects are followed (at most MaxRedirects, http and https
// only) within the transfer's RedirectRule. A platform that cannot hold to a rule (a browser
// follows redirects before the page sees them) says so in its implementation and in the README.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vr360 {

class Engine;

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
// empty when it is allowed. (The desktop's, with curl's URL parser, is in HttpWorker.cpp.)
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
// The backend that ran the transfer gives its handle a wake-up, so that an abort is seen at once
// (it may be called after the backend has gone: it then does nothing).
class HttpTransferHandle {
public:
    HttpTransferHandle() = default;
    explicit HttpTransferHandle(std::function<void()> wake) : mWake(std::move(wake)) {}
    void Abort();
    bool IsAborted() const { return mAborted.load(std::memory_order_acquire); }

private:
    std::atomic<bool> mAborted{false};
    std::function<void()> mWake;
};

class HttpBackend {
public:
    virtual ~HttpBackend() = default;
    // Starts `transfer`; returns at once. The handle aborts it (see the top of this file).
    virtual std::shared_ptr<HttpTransferHandle> Submit(HttpTransfer transfer) = 0;
};

// The platform's HTTP backend (desktop: HttpWorker.cpp). Its thread may start on the first
// transfer, not here.
std::shared_ptr<HttpBackend> MakeHttpBackend();

// An engine's network state: its backends and the limits new requests start from.
struct NetworkContext {
    std::shared_ptr<HttpBackend> http = MakeHttpBackend();
    std::shared_ptr<HttpBackend> files;  // file:// URLs (LocalFileReader), made on first use
    // The limits new REST clients and new WebRequests start from (RestClient.h, WebRequest.h).
    TransferLimits restLimits;
    TransferLimits webLimits;
    NetworkContext();
    ~NetworkContext();
    const std::shared_ptr<HttpBackend>& Files();
};

// The current engine's network state (main thread: the engine is the current one).
NetworkContext& Network();
NetworkContext& Network(Engine& engine);

}  // namespace vr360
