#pragma once
// The records of the mobile-service protocol and their JSON shapes: the login body
// (AccessToken), the login reply (MobileServiceUser with its User), the error reply shape
// (ResponseError), the base of table records that carry their own id (MobileServiceDataModel),
// and the login providers.
//
// Plain values; any thread. Decoding is lenient: a missing or mistyped key leaves its default.

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace vr360 {

enum class MobileServiceAuthenticationProvider {
    PlatformAccount = 0,
    Google = 1,
    Twitter = 2,
    Facebook = 3,
    EnterpriseDirectory = 4,
};

// The enumerator's name, as spelled in the code ("Google").
const char* ProviderName(MobileServiceAuthenticationProvider provider);

struct AccessToken {
    std::string access_token;
};

struct User {
    std::string userId;
};

struct MobileServiceUser {
    std::string authenticationToken;
    User user;
};

struct ResponseError {
    std::int32_t code = 0;
    std::string error;
};

class IMobileServiceDataModel {
public:
    virtual ~IMobileServiceDataModel() = default;
    virtual std::string GetId() const = 0;
};

struct MobileServiceDataModel : IMobileServiceDataModel {
    std::string id;
    std::string GetId() const override { return id; }
};

void to_json(nlohmann::json& j, const AccessToken& v);
void from_json(const nlohmann::json& j, AccessToken& v);
void to_json(nlohmann::json& j, const User& v);
void from_json(const nlohmann::json& j, User& v);
void to_json(nlohmann::json& j, const MobileServiceUser& v);
void from_json(const nlohmann::json& j, MobileServiceUser& v);
void to_json(nlohmann::json& j, const ResponseError& v);
void from_json(const nlohmann::json& j, ResponseError& v);
void to_json(nlohmann::json& j, const MobileServiceDataModel& v);
void from_json(const nlohmann::json& j, MobileServiceDataModel& v);

}  // namespace vr360
