#pragma once
// WebRequest: the engine's HTTP GET for thumbnails, packages and local files' bytes. The body
// goes to memory or streams to a file (packages of several GB never sit in memory). A file://
// URL is read from disk on a reader thread (LocalFileReader) with the same progress, completion
// and error interface; curl itself fetches only http and https.
//
// Threads: made, started, polled, aborted and destroyed on one thread (the main thread); the
// transfer runs on the current engine's HTTP backend (or its file reader), which the request
// keeps from the moment it is made. Progress(), IsDone() and
// ReceivedBytes() are atomics the frame reads without blocking. Error(), ResponseCode(), Data()
// and Text() are valid once IsDone() has returned true (the worker publishes them before the
// done flag, release/acquire).
// Ownership: the request owns its transfer; destroying a request that is not done aborts it.
// A request is an awaitable of frame tasks through IsDone().
//
// Limits: a connect time-out of 15 s and a low-speed abort (below 1 byte/s for 30 s), no total
// limit (a package may take long on a slow line, as long as it moves); a body kept in memory may
// be given a size limit (Get's maxBytes: thumbnails pass kThumbnailMaxBytes). Redirects are
// followed (at most 5, http and https only) also to other hosts, as CDNs answer: these GETs
// carry no credentials beyond what their URL already holds. A request may narrow that
// (SetRedirectRule: a package keeps to https once it is on https).
//
// Failure: an HTTP status outside 200..299 is an error with the text "HTTP error <status>";
// a transport failure carries curl's text (which names a time-out or a stalled transfer); a
// body past its limit gives "the reply is larger than ..." and keeps nothing; an abort gives
// "aborted". When the body streams to a file, a failed or aborted transfer removes the file,
// so a partial body never looks complete. A file:// read that succeeds reports status 200.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/net/HttpBackend.h"

namespace vr360 {

class WebRequest {
public:
    // The size limit of a thumbnail image.
    static constexpr std::uint64_t kThumbnailMaxBytes = 32u * 1024 * 1024;

    // A GET of `url` whose body is kept in memory; a body over `maxBytes` (0: no limit) fails
    // the request and nothing is kept.
    static std::unique_ptr<WebRequest> Get(std::string url, std::uint64_t maxBytes = 0);
    // A GET of `url` whose body is written to `filePath` (created or truncated when the
    // response starts).
    static std::unique_ptr<WebRequest> GetToFile(std::string url, std::string filePath);

    // The limits every new request of the current engine starts from (the ones above by
    // default). A program or a test that needs shorter ones sets them once, before it makes
    // requests; Get's maxBytes still applies on top. Main thread.
    static void SetDefaultLimits(const TransferLimits& limits);
    static TransferLimits DefaultLimits();

    ~WebRequest();
    WebRequest(const WebRequest&) = delete;
    WebRequest& operator=(const WebRequest&) = delete;

    // The transfer's limits (see the top of this file); set before Send().
    void SetLimits(const TransferLimits& limits) { mLimits = limits; }
    const TransferLimits& Limits() const { return mLimits; }
    // Where redirects may lead (see RedirectRule; any server by default); set before Send().
    void SetRedirectRule(RedirectRule rule) { mRedirects = rule; }

    // Starts the transfer; a second call does nothing.
    void Send();
    // Stops the transfer promptly; it then ends as an error "aborted".
    void Abort();

    bool IsDone() const;
    // 0..1: bytes received over Content-Length (0 while unknown), 1 once done with success.
    float Progress() const;
    std::uint64_t ReceivedBytes() const;
    // The body's Content-Length once the headers are in; -1 while unknown (or when it has none).
    std::int64_t ExpectedBytes() const;

    // Valid after IsDone().
    bool IsError() const;
    const std::string& Error() const;
    long ResponseCode() const;
    const std::vector<std::uint8_t>& Data() const;
    std::string Text() const;

    const std::string& Url() const { return mUrl; }

    struct State;

private:
    WebRequest(std::string url, std::string filePath);

    std::string mUrl;
    std::string mFilePath;
    TransferLimits mLimits;
    RedirectRule mRedirects = RedirectRule::AnyOrigin;
    std::shared_ptr<State> mState;
    std::shared_ptr<HttpBackend> mBackend;
    std::shared_ptr<HttpTransferHandle> mHandle;
};

}  // namespace vr360
