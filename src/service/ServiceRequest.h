#pragma once
// ServiceRequest: a REST request with the mobile service's headers already set, and
// ServiceResponse<T>: what a service callback receives.
//
// A ServiceRequest is built on the calling thread and copied when it is sent. It reads the
// client's key and user at construction; header values are never logged (only the user's id).

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/net/RestClient.h"

namespace vr360 {

class MobileServiceClient;

template <typename T>
struct ServiceResponse {
    long StatusCode = 0;        // 0 (never 200) when no HTTP response arrived
    std::string Content;        // the body text; empty when no response arrived
    std::optional<T> Data;      // the body decoded as T; none when it does not decode
    std::string ErrorMessage;   // transport failure text, empty when a response arrived
};

template <typename T>
using ServiceCallback = std::function<void(const ServiceResponse<T>&)>;

// Decodes `body` as T; none when it is not JSON or has the wrong shape. Never throws.
template <typename T>
std::optional<T> DecodeJsonBody(const std::string& body) {
    try {
        return nlohmann::json::parse(body).get<T>();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

template <typename T>
ServiceResponse<T> MakeServiceResponse(const RestResponse& response) {
    ServiceResponse<T> out;
    out.StatusCode = response.StatusCode;
    out.Content = response.Content;
    out.ErrorMessage = response.ErrorMessage;
    if (!response.Content.empty()) out.Data = DecodeJsonBody<T>(response.Content);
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
