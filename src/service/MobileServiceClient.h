#pragma once
// MobileServiceClient: the client of the backend's mobile-service protocol. It holds the base
// URL, the application key and the signed-in user, and sends custom-API calls ("api/"), table
// operations ("tables/", through MobileServiceTable) and logins ("login/").
//
// Threads: calls return at once; every callback runs later on the HTTP thread, exactly once
// per request unless the request is cancelled first (an Update refused for want of an id runs
// none). The properties are set at construction or by the owner before requests are made.
// Ownership: every call returns the request's handle (RequestHandle), which the caller keeps
// while it wants the reply: cancelling it, or letting it go, means no callback starts
// afterwards. A pending request copies what it needs (URL, headers, body) and keeps its
// callback; it does not refer to the client, so the client may go while requests are pending.
// Limits and redirects are those of RestClient (the requests carry the application key, so
// redirects stay on the backend's own scheme, host and port).

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/Log.h"
#include "engine/net/RestClient.h"
#include "service/MobileServiceRecords.h"
#include "service/ServiceRequest.h"

namespace vr360 {

template <typename E>
class MobileServiceTable;

class IMobileServiceClient {
public:
    virtual ~IMobileServiceClient() = default;
    // GetTable<E>(tableName) is a template of the concrete client.
    virtual RequestHandle Login(MobileServiceAuthenticationProvider provider, const std::string& token,
                                ServiceCallback<MobileServiceUser> callback) = 0;
    virtual RequestHandle InvokeApi(const std::string& apiName, ServiceCallback<nlohmann::json> callback) = 0;
};

class MobileServiceClient : public RestClient, public IMobileServiceClient {
public:
    static constexpr const char* URI_API = "api/";

    MobileServiceClient(std::string appUrl, std::string appKey);

    const std::string& AppUrl() const { return mAppUrl; }
    const std::string& AppKey() const { return mAppKey; }
    const std::optional<MobileServiceUser>& User() const { return mUser; }
    void SetUser(std::optional<MobileServiceUser> user) { mUser = std::move(user); }

    template <typename E>
    MobileServiceTable<E> GetTable(std::string tableName);

    // GET "api/" + apiName; apiName goes into the resource unchanged. maxReplyBytes, when not 0,
    // replaces the client's size limit for this reply.
    template <typename T>
    RequestHandle InvokeApi(const std::string& apiName, ServiceCallback<T> callback, std::uint64_t maxReplyBytes = 0);
    RequestHandle InvokeApi(const std::string& apiName, ServiceCallback<nlohmann::json> callback) override {
        return InvokeApi<nlohmann::json>(apiName, std::move(callback));
    }

    // POST "api/" + apiName with every pair of postParam as a form field, in the map's order.
    template <typename T>
    RequestHandle InvokeApiPost(const std::string& apiName, const std::map<std::string, std::string>& postParam,
                                ServiceCallback<T> callback);

    // POST "login/" + the provider's name in lower case, body {"access_token": token}. The
    // reply is delivered; it does not change User.
    RequestHandle Login(MobileServiceAuthenticationProvider provider, const std::string& token,
                        ServiceCallback<MobileServiceUser> callback) override;

    // Sends a request built by this client and delivers the reply decoded as T.
    // Reply path, step 3 (see CatalogueManager.h): the body is decoded once, on the HTTP thread.
    template <typename T>
    RequestHandle Send(const ServiceRequest& request, ServiceCallback<T> callback) const {
        return ExecuteAsync(request, [callback = std::move(callback)](RestResponse response) {
            if (callback) callback(MakeServiceResponse<T>(std::move(response)));
        });
    }

    std::string ToString() const { return mAppUrl; }

private:
    std::string mAppUrl;
    std::string mAppKey;
    std::optional<MobileServiceUser> mUser;
};

template <typename T>
RequestHandle MobileServiceClient::InvokeApi(const std::string& apiName, ServiceCallback<T> callback,
                                             std::uint64_t maxReplyBytes) {
    const std::string resource = std::string(URI_API) + apiName;
    ServiceRequest request(*this, resource, RestMethod::Get);
    request.SetMaxReplyBytes(maxReplyBytes);
    Log::Info("Custom API Request Uri: " + resource);
    return Send<T>(request, std::move(callback));
}

template <typename T>
RequestHandle MobileServiceClient::InvokeApiPost(const std::string& apiName,
                                                 const std::map<std::string, std::string>& postParam,
                                                 ServiceCallback<T> callback) {
    const std::string resource = std::string(URI_API) + apiName;
    ServiceRequest request(*this, resource, RestMethod::Post);
    for (const auto& [name, value] : postParam) request.AddParameter(name, value);
    Log::Info("Custom API Request Uri: " + resource);
    return Send<T>(request, std::move(callback));
}

}  // namespace vr360

#include "service/MobileServiceTable.h"

namespace vr360 {

template <typename E>
MobileServiceTable<E> MobileServiceClient::GetTable(std::string tableName) {
    return MobileServiceTable<E>(*this, std::move(tableName));
}

}  // namespace vr360
