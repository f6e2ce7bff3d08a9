#pragma once
// ServiceRequest: a REST request with the mobile service's headers already set, and
// ServiceResponse<T>: what a service callback receives.
//
// A ServiceRequest is built on the calling thread and copied when it is sent. It reads the
// client's key and user at construction; header values are never logged (only the user's id).
// A ServiceResponse is made on the HTTP thread from the REST response: the body is moved into
// it and parsed once (nesting limited, see JsonReader.h), and a receiver reads that one
// document without copying it.

#include <optional>
#include <string>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "engine/net/JsonReader.h"
#include "engine/net/RestClient.h"

namespace vr360 {

class MobileServiceClient;

template <typename T>
struct ServiceResponse {
    long StatusCode = 0;        // 0 (never 200) when no HTTP response arrived
    std::string Content;        // the body text; empty when no response arrived
    std::optional<T> Data;      // the body decoded as T; none when it does not decode
    std::string DecodeError;    // why Data is none although there was a body
    std::string ErrorMessage;   // transport failure text, empty when a response arrived
};

// The response is the receiver's own (moved in): it may take the document apart as it reads it.
template <typename T>
using ServiceCallback = std::function<void(ServiceResponse<T>)>;

// Decodes `body` as T; none (and `error` set) when it is not JSON, is nested too deep or has
// the wrong shape. Never throws. A JSON document is moved out of the parser, never copied.
template <typename T>
std::optional<T> DecodeJsonBody(const std::string& body, std::string& error) {
    std::optional<nlohmann::json> document = ParseJson(body, error);
    if (!document) return std::nullopt;
    if constexpr (std::is_same_v<T, nlohmann::json>) {
        return document;
    } else {
        try {
            return document->template get<T>();
        } catch (const std::exception& e) {
            error = e.what();
            return std::nullopt;
        }
    }
}

template <typename T>
std::optional<T> DecodeJsonBody(const std::string& body) {
    std::string ignored;
    return DecodeJsonBody<T>(body, ignored);
}

template <typename T>
ServiceResponse<T> MakeServiceResponse(RestResponse response) {
    ServiceResponse<T> out;
    out.StatusCode = response.StatusCode;
    out.Content = std::move(response.Content);
    out.ErrorMessage = std::move(response.ErrorMessage);
    if (!out.Content.empty()) out.Data = DecodeJsonBody<T>(out.Content, out.DecodeError);
    return out;
}

class ServiceRequest : public RestRequest {
public:
    // Sets "X-MOBILE-APPLICATION" (the client's key), "Accept: application/json", the JSON data
    // format, and "X-MOBILE-AUTH" when the client has a user with a non-empty token.
    ServiceRequest(const MobileServiceClient& client, std::string resource, RestMethod method);

    // The login body: {"access_token": token}.
    void AddBodyAccessToken(const std::string& token);
};

}  // namespace vr360
