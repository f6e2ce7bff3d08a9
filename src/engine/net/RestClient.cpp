#include "engine/net/RestClient.h"

#include <strings.h>

#include <memory>
#include <mutex>

#include "engine/net/HttpBackend.h"

namespace vr360 {

const char* RestMethodName(RestMethod method) {
    switch (method) {
        case RestMethod::Get: return "GET";
        case RestMethod::Post: return "POST";
        case RestMethod::Patch: return "PATCH";
        case RestMethod::Delete: return "DELETE";
    }
    return "GET";
}

// Works byte by byte: "a b&c" gives a%20b%26c, with a space as %20 and not as a plus.
std::string FormEncode(const std::string& text) {
    static const char* kHex = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    // Unsigned, so that c >> 4 stays within 0 to 15; a negative char would index outside kHex.
    for (unsigned char c : text) {
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '_' || c == '.' || c == '~';
        if (unreserved) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

namespace {

// libcurl refuses a URL with a space or a control byte, so those bytes (and non-ASCII bytes)
// are sent percent-encoded; every other character reaches the server as the caller wrote it.
std::string WireUrl(const std::string& url) {
    static const char* kHex = "0123456789ABCDEF";
    std::string out;
    out.reserve(url.size());
    for (unsigned char c : url) {
        // A percent sign passes unchanged, so a resource that already holds %20 is not encoded
        // twice.
        if (c <= 0x20 || c >= 0x7F) {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

}  // namespace

// "base//" and "/items" give "base/items". An empty resource still gets the slash: "base" alone
// gives "base/".
std::string RestClient::BuildUrl(const std::string& resource) const {
    std::string base = mBaseUrl;
    while (!base.empty() && base.back() == '/') base.pop_back();
    std::size_t start = 0;
    while (start < resource.size() && resource[start] == '/') ++start;
    return base + "/" + resource.substr(start);
}

TransferLimits RestTransferLimits() { return Network().restLimits; }

void SetRestTransferLimits(const TransferLimits& limits) { Network().restLimits = limits; }

RestClient::RestClient(std::string baseUrl)
    : mBaseUrl(std::move(baseUrl)), mLimits(RestTransferLimits()), mHttp(Network().http) {}

RequestHandle RestClient::ExecuteAsync(const RestRequest& request, Callback callback) const {
    HttpTransfer transfer;
    transfer.Limits = mLimits;
    if (request.MaxReplyBytes() > 0) transfer.Limits.MaxBodyBytes = request.MaxReplyBytes();
    transfer.Redirects = RedirectRule::SameOrigin;
    transfer.Url = WireUrl(BuildUrl(request.Resource()));
    transfer.Method = RestMethodName(request.Method());
    bool hasContentType = false;
    for (const auto& [name, value] : request.Headers()) {
        transfer.Headers.push_back(name + ": " + value);
        if (name.size() == 12 && strncasecmp(name.c_str(), "Content-Type", 12) == 0) hasContentType = true;
    }
    if (request.HasJsonBody()) {
        transfer.Body = request.JsonBody();
        transfer.SendBody = true;
        if (!hasContentType) transfer.Headers.push_back("Content-Type: application/json");
    } else if (!request.Parameters().empty() && request.Method() != RestMethod::Get) {
        std::string form;
        for (const auto& [name, value] : request.Parameters()) {
            if (!form.empty()) form += '&';
            form += FormEncode(name) + "=" + FormEncode(value);
        }
        transfer.Body = std::move(form);
        transfer.SendBody = true;
        if (!hasContentType) transfer.Headers.push_back("Content-Type: application/x-www-form-urlencoded");
    } else if (request.Method() == RestMethod::Post || request.Method() == RestMethod::Patch) {
        transfer.SendBody = true;  // an empty body, with Content-Length: 0
    }
    // Stop curl from sending "Expect: 100-continue", which some servers answer slowly.
    transfer.Headers.push_back("Expect:");

    auto body = std::make_shared<std::string>();
    // A reply whose size is known (and within the limit, else it is refused before its body)
    // gets its whole storage at once, instead of growing by doubling, which copies it and holds
    // up to twice its size.
    transfer.OnHeaders = [body, maxBytes = transfer.Limits.MaxBodyBytes](long status, std::int64_t contentLength) {
        if (status >= 200 && status <= 299 && contentLength > 0 &&
            (maxBytes == 0 || static_cast<std::uint64_t>(contentLength) <= maxBytes)) {
            body->reserve(static_cast<std::size_t>(contentLength));
        }
    };
    transfer.OnData = [body](std::string_view piece) {
        body->append(piece);
        return true;
    };
    auto state = std::make_shared<RequestState>();
    transfer.OnDone = [body, state, callback = std::move(callback)](long status, const std::string& error) {
        RestResponse response;
        response.StatusCode = status;
        if (error.empty()) {
            response.Content = std::move(*body);
        } else {
            response.StatusCode = 0;
            response.ErrorMessage = error;
        }
        // Reply path, step 2 (see service/CatalogueManager.h): the caller's callback, unless its owner has
        // cancelled.
        state->Run([&] {
            if (callback) callback(std::move(response));
        });
    };
    state->SetTransfer(mHttp->Submit(std::move(transfer)));
    return RequestHandle(state);
}

}  // namespace vr360
