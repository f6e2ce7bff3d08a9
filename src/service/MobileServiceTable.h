#pragma once
// MobileServiceTable<E>: the six operations on one table of records of type E under "tables/".
// E converts to and from JSON (nlohmann to_json / from_json found by argument lookup).
//
// Threads, callbacks and request handles as for MobileServiceClient. The table refers to its
// client, so it must not outlive it; requests already sent do not need either.

#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/Log.h"
#include "service/CustomQuery.h"
#include "service/MobileServiceClient.h"
#include "service/ServiceRequest.h"

namespace vr360 {

class MobileServiceClient;

// True when E has a public member named exactly "id".
template <typename E>
concept HasIdProperty = requires(const E& item) { item.id; };

template <typename E>
class IMobileServiceTable {
public:
    virtual ~IMobileServiceTable() = default;
    virtual RequestHandle Insert(const E& item, ServiceCallback<E> callback) = 0;
    virtual RequestHandle Read(ServiceCallback<std::vector<E>> callback) = 0;
    virtual RequestHandle Update(const E& item, ServiceCallback<E> callback) = 0;
    virtual RequestHandle Delete(const std::string& id, ServiceCallback<E> callback) = 0;
    virtual RequestHandle Query(const CustomQuery& query, ServiceCallback<std::vector<E>> callback) = 0;
    virtual RequestHandle Lookup(const std::string& id, ServiceCallback<E> callback) = 0;
};

template <typename E>
class MobileServiceTable : public IMobileServiceTable<E> {
public:
    static constexpr const char* URI_TABLES = "tables/";

    MobileServiceTable(MobileServiceClient& client, std::string name) : _client(client), _name(std::move(name)) {}

    RequestHandle Insert(const E& item, ServiceCallback<E> callback) override {
        const std::string resource = Resource();
        ServiceRequest request(_client, resource, RestMethod::Post);
        request.AddJsonBody(nlohmann::json(item).dump());
        Log::Info("Insert Request: " + resource);
        return Send<E>(request, std::move(callback));
    }

    RequestHandle Read(ServiceCallback<std::vector<E>> callback) override {
        const std::string resource = Resource();
        ServiceRequest request(_client, resource, RestMethod::Get);
        Log::Info("Read Request: " + resource);
        return Send<std::vector<E>>(request, std::move(callback));
    }

    // Refused without a request when E has no "id": logs "Unable to get 'id' property" at
    // error level, and the callback never runs.
    RequestHandle Update(const E& item, ServiceCallback<E> callback) override {
        if constexpr (HasIdProperty<E>) {
            const std::string resource = Resource() + "/" + IdText(item.id);
            ServiceRequest request(_client, resource, RestMethod::Patch);
            request.AddJsonBody(nlohmann::json(item).dump());
            Log::Info("Update Request Uri: " + resource);
            return Send<E>(request, std::move(callback));
        } else {
            (void)item;
            (void)callback;
            Log::Error("Unable to get 'id' property");
            return RequestHandle();
        }
    }

    RequestHandle Delete(const std::string& id, ServiceCallback<E> callback) override {
        const std::string resource = Resource() + "/" + id;
        ServiceRequest request(_client, resource, RestMethod::Delete);
        Log::Info("Delete Request Uri: " + resource);
        return Send<E>(request, std::move(callback));
    }

    RequestHandle Query(const CustomQuery& query, ServiceCallback<std::vector<E>> callback) override {
        const std::string resource = Resource() + query.ToString();
        ServiceRequest request(_client, resource, RestMethod::Get);
        Log::Info("Query Request: " + resource);
        return Send<std::vector<E>>(request, std::move(callback));
    }

    RequestHandle Lookup(const std::string& id, ServiceCallback<E> callback) override {
        const std::string resource = Resource() + "/" + id;
        ServiceRequest request(_client, resource, RestMethod::Get);
        Log::Info("Lookup Request Uri: " + resource);
        return Send<E>(request, std::move(callback));
    }

    std::string ToString() const { return _name; }

private:
    std::string Resource() const { return std::string(URI_TABLES) + _name; }

    template <typename T>
    RequestHandle Send(const ServiceRequest& request, ServiceCallback<T> callback) {
        return _client.template Send<T>(request, std::move(callback));
    }

    // The id's value as text: a string as it is, anything else in its JSON form.
    template <typename Id>
    static std::string IdText(const Id& id) {
        if constexpr (std::is_convertible_v<const Id&, std::string>) {
            return std::string(id);
        } else {
            const nlohmann::json value = id;
            return value.is_string() ? value.get<std::string>() : value.dump();
        }
    }

    MobileServiceClient& _client;
    std::string _name;
};

}  // namespace vr360
