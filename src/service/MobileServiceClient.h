#pragma once
// MobileServiceClient: the client of the backend's mobile-service protocol. It holds the base
// URL, the application key and the signed-in user, and sends custom-API calls ("api/"), table
// operations ("tables/", through MobileServiceTable) and logins ("login/").
//
// Threads: calls return at once; every callback runs later on the HTTP thread, exactly once
// per request (an Update refused for want of an id runs none). The properties are set at
// construction or by the owner before requests are made.
// Ownership: a pending request copies what it needs (URL, headers, body) and keeps its
// callback; it does not refer to the client, so the client may go while requests are pending.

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
    virtual void Login(MobileServiceAuthenticationProvider provider, const std::string& token,
                       ServiceCallback<MobileServiceUser> callback) = 0;
    virtual void InvokeApi(const std::string& apiName, ServiceCallback<nlohmann::json> callback) = 0;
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

    // GET "api/" + apiName; apiName goes into the resource unchanged.
    template <typename T>
    void InvokeApi(const std::string& apiName, ServiceCallback<T> callback);
    void InvokeApi(const std::string& apiName, ServiceCallback<nlohmann::json> callback) override {
        InvokeApi<nlohmann::json>(apiName, std::move(callback));
    }

    // POST "api/" + apiName with every pair of postParam as a form field, in the map's order.
    template <typename T>
    void InvokeApiPost(const std::string& apiName, const std::map<std::string, std::string>& postParam,
                       ServiceCallback<T> callback);

    // POST "login/" + the provider's name in lower case, body {"access_token": token}. The
    // reply is delivered; it does not change User.
    void Login(MobileServiceAuthenticationProvider provider, const std::string& token,
               ServiceCallback<MobileServiceUser> callback) override;

    // Sends a request built by this client and delivers the reply decoded as T.
    template <typename T>
    void Send(const ServiceRequest& request, ServiceCallback<T> callback) const {
        ExecuteAsync(request, [callback = std::move(callback)](const RestResponse& response) {
            if (callback) callback(MakeServiceResponse<T>(response));
        });
    }

    std::string ToString() const { return mAppUrl; }

private:
    std::string mAppUrl;
    std::string mAppKey;
    std::optional<MobileServiceUser> mUser;
};

template <typename T>
void MobileServiceClient::InvokeApi(const std::string& apiName, ServiceCallback<T> callback) {
    const std::string resource = std::string(URI_API) + apiName;
    ServiceRequest request(*this, resource, RestMethod::Get);
    Log::Info("Custom API Request Uri: " + resource);
    Send<T>(request, std::move(callback));
}

template <typename T>
void MobileServiceClient::InvokeApiPost(const std::string& apiName, const std::map<std::string, std::string>& postParam,
                                        ServiceCallback<T> callback) {
    const std::string resource = std::string(URI_API) + apiName;
    ServiceRequest request(*this, resource, RestMethod::Post);
    for (const auto& [name, value] : postParam) request.AddParameter(name, value);
    Log::Info("Custom API Request Uri: " + resource);
    Send<T>(request, std::move(callback));
}

}  // namespace vr360

#include "service/MobileServiceTable.h"

namespace vr360 {

template <typename E>
MobileServiceTable<E> MobileServiceClient::GetTable(std::string tableName) {
    return MobileServiceTable<E>(*this, std::move(tableName));
}

}  // namespace vr360
