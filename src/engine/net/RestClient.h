#pragma once
// RestClient: the engine's asynchronous REST client. A client holds a base URL; a RestRequest
// names a method and a resource relative to it, with headers, form parameters or a JSON body.
//
// Threads: ExecuteAsync may be called from any thread and returns at once. The callback runs
// later on the HTTP thread (never on the caller's), at most once per request: exactly once
// unless the request is cancelled first. A failure without an HTTP response (no connection,
// refused certificate, bad URL, a limit passed) arrives as status 0 with an empty body and a
// readable ErrorMessage.
// Ownership: the request is copied at ExecuteAsync; the callback is kept until the transfer
// has ended. ExecuteAsync returns the request's handle: cancelling it or letting it go aborts
// the transfer and guarantees that the callback does not start afterwards (see RequestHandle).
// Limits: every request has the connect time-out, the low-speed abort, a total limit of 60 s
// and a reply of at most 16 MiB (SetLimits changes them for this client, SetMaxReplyBytes the
// size for one request). The body is kept in one string, reserved at once from Content-Length
// when the server sends one, so a large reply is never copied while it grows. Redirects (at most 5,
// http and https only) are followed only within the base URL's scheme, host and port, because
// every request of a REST client carries the client's credentials.
// Nothing is logged here, so no header value (keys, tokens) can reach the log.
//
// Reply path, step 2: the callback below. The whole path from curl to a scene is mapped at the
// top of service/CatalogueManager.h.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/net/HttpBackend.h"
#include "engine/net/RequestHandle.h"

namespace vr360 {

enum class RestMethod { Get, Post, Patch, Delete };

const char* RestMethodName(RestMethod method);

struct RestResponse {
    long StatusCode = 0;        // 0 when no HTTP response arrived
    std::string Content;        // the body text; empty on a failure without response
    std::string ErrorMessage;   // transport failure text; empty when a response arrived
};

class RestRequest {
public:
    RestRequest(std::string resource, RestMethod method) : mResource(std::move(resource)), mMethod(method) {}

    void AddHeader(std::string name, std::string value) { mHeaders.emplace_back(std::move(name), std::move(value)); }
    // A name-value pair sent as a form field (application/x-www-form-urlencoded), in call order.
    void AddParameter(std::string name, std::string value) { mParameters.emplace_back(std::move(name), std::move(value)); }
    // The body, already serialised as JSON; sent with Content-Type application/json.
    void AddJsonBody(std::string json) { mJsonBody = std::move(json); mHasJsonBody = true; }
    // Marks the request's data format as JSON (a body is then sent as JSON).
    void SetJsonFormat(bool json) { mJsonFormat = json; }
    // A size limit of this request's reply in place of the client's (0: the client's); for
    // replies that grow with a catalogue, such as lists.
    void SetMaxReplyBytes(std::uint64_t bytes) { mMaxReplyBytes = bytes; }

    const std::string& Resource() const { return mResource; }
    RestMethod Method() const { return mMethod; }
    const std::vector<std::pair<std::string, std::string>>& Headers() const { return mHeaders; }
    const std::vector<std::pair<std::string, std::string>>& Parameters() const { return mParameters; }
    bool HasJsonBody() const { return mHasJsonBody; }
    const std::string& JsonBody() const { return mJsonBody; }
    bool IsJsonFormat() const { return mJsonFormat; }
    std::uint64_t MaxReplyBytes() const { return mMaxReplyBytes; }

private:
    std::string mResource;
    RestMethod mMethod;
    std::vector<std::pair<std::string, std::string>> mHeaders;
    std::vector<std::pair<std::string, std::string>> mParameters;
    std::string mJsonBody;
    bool mHasJsonBody = false;
    bool mJsonFormat = false;
    std::uint64_t mMaxReplyBytes = 0;
};

// The limits of REST requests: catalogue and token replies are small JSON documents.
inline constexpr long kRestTotalTimeoutMs = 60000;
inline constexpr std::uint64_t kRestMaxReplyBytes = 16u * 1024 * 1024;
// The limits new clients start from: the two above by default. SetRestTransferLimits changes
// them for clients made afterwards on the current engine (a program or a test that needs
// shorter ones); main thread.
TransferLimits RestTransferLimits();
void SetRestTransferLimits(const TransferLimits& limits);

class RestClient {
public:
    // Receives the response by value, so a receiver may keep the body without a copy.
    using Callback = std::function<void(RestResponse)>;

    // Main thread: the client sends through the current engine's HTTP backend, which it keeps
    // (so ExecuteAsync may then be called from any thread, also after the engine has gone: its
    // requests then end "shutting down").
    explicit RestClient(std::string baseUrl);
    virtual ~RestClient() = default;

    const std::string& BaseUrl() const { return mBaseUrl; }
    void SetBaseUrl(std::string baseUrl) { mBaseUrl = std::move(baseUrl); }

    // The base URL and the resource with exactly one "/" between them; the resource is taken
    // unchanged (nothing is encoded). On the wire, bytes that a URL cannot hold (spaces, control
    // and non-ASCII bytes) are percent-encoded; nothing else is.
    std::string BuildUrl(const std::string& resource) const;

    RequestHandle ExecuteAsync(const RestRequest& request, Callback callback) const;

    const TransferLimits& Limits() const { return mLimits; }
    void SetLimits(const TransferLimits& limits) { mLimits = limits; }

private:
    std::string mBaseUrl;
    TransferLimits mLimits;
    std::shared_ptr<HttpBackend> mHttp;
};

// Form encoding of one value (RFC 3986 unreserved characters kept, everything else %XX).
std::string FormEncode(const std::string& text);

}  // namespace vr360
