#pragma once
// WebRequest: the engine's HTTP GET for thumbnails, packages and local files' bytes. The body
// goes to memory or streams to a file (packages of several GB never sit in memory).
//
// Threads: made, started, polled, aborted and destroyed on one thread (the main thread); the
// transfer runs on the HTTP worker. Progress(), IsDone() and ReceivedBytes() are atomics the
// frame reads without blocking. Error(), ResponseCode(), Data() and Text() are valid once
// IsDone() has returned true (the worker publishes them before the done flag, release/acquire).
// Ownership: the request owns its transfer; destroying a request that is not done aborts it.
// A request is an awaitable of frame tasks through IsDone().
//
// Failure: an HTTP status outside 200..299 is an error with the text "HTTP error <status>";
// a transport failure carries curl's text; an abort gives "aborted". When the body streams to a
// file, a failed or aborted transfer removes the file, so a partial body never looks complete.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vr360 {

class HttpTransferHandle;

class WebRequest {
public:
    // A GET of `url` whose body is kept in memory.
    static std::unique_ptr<WebRequest> Get(std::string url);
    // A GET of `url` whose body is written to `filePath` (created or truncated when the
    // response starts).
    static std::unique_ptr<WebRequest> GetToFile(std::string url, std::string filePath);

    ~WebRequest();
    WebRequest(const WebRequest&) = delete;
    WebRequest& operator=(const WebRequest&) = delete;

    // Starts the transfer; a second call does nothing.
    void Send();
    // Stops the transfer promptly; it then ends as an error "aborted".
    void Abort();

    bool IsDone() const;
    // 0..1: bytes received over Content-Length (0 while unknown), 1 once done with success.
    float Progress() const;
    std::uint64_t ReceivedBytes() const;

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
    std::shared_ptr<State> mState;
    std::shared_ptr<HttpTransferHandle> mHandle;
};

}  // namespace vr360
