/*
 * Sends a login as a POST that carries the client's headers and the provider's token. Login builds
 * a ServiceRequest, adds the body and hands it to Send; the request reads the key and user while
 * it is constructed, so a later SetUser does not change it.
 */
#include "service/MobileServiceClient.h"

#include <cctype>

namespace vr360 {

MobileServiceClient::MobileServiceClient(std::string appUrl, std::string appKey)
    : RestClient(appUrl), mAppUrl(std::move(appUrl)), mAppKey(std::move(appKey)) {
    // https base URLs go through libcurl's standard validation (chain of trust and host name),
    // which the HTTP layer never turns off.
    Log::Info("ServerCertificateValidation");
}

RequestHandle MobileServiceClient::Login(MobileServiceAuthenticationProvider provider, const std::string& token,
                                         ServiceCallback<MobileServiceUser> callback) {
    std::string name = ProviderName(provider);
    // tolower is undefined for negative char values, hence the step through unsigned char. Google
    // gives "login/google".
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::string resource = "login/" + name;
    ServiceRequest request(*this, resource, RestMethod::Post);
    request.AddBodyAccessToken(token);
    Log::Info("Login Request Uri: " + resource);
    return Send<MobileServiceUser>(request, std::move(callback));
}

ServiceRequest::ServiceRequest(const MobileServiceClient& client, std::string resource, RestMethod method)
    : RestRequest(std::move(resource), method) {
    AddHeader("X-MOBILE-APPLICATION", client.AppKey());
    AddHeader("Accept", "application/json");
    SetJsonFormat(true);
    const auto& user = client.User();
    // A user with an empty token counts as signed out here: the request still goes, with the
    // application key alone.
    if (user && !user->authenticationToken.empty()) {
        AddHeader("X-MOBILE-AUTH", user->authenticationToken);
        Log::Info("Auth UserId:" + user->user.userId);
    }
}

void ServiceRequest::AddBodyAccessToken(const std::string& token) {
    AddJsonBody(nlohmann::json(AccessToken{token}).dump());
}

}  // namespace vr360
