/*
 * Converts the protocol's records to and from JSON through function pairs that nlohmann finds by
 * argument lookup when a record is put into a json value or read with get. Decoding fills a
 * default-made record key by key through ReadString, and a nested User is decoded by its own
 * from_json.
 */
#include "service/MobileServiceRecords.h"

namespace vr360 {
namespace {

// Writes to out only when j is an object holding a string under key; a null or a number leaves the
// earlier value, so defaults survive.
void ReadString(const nlohmann::json& j, const char* key, std::string& out) {
    if (!j.is_object()) return;
    auto it = j.find(key);
    if (it != j.end() && it->is_string()) out = it->get<std::string>();
}

}  // namespace

const char* ProviderName(MobileServiceAuthenticationProvider provider) {
    switch (provider) {
        case MobileServiceAuthenticationProvider::PlatformAccount: return "PlatformAccount";
        case MobileServiceAuthenticationProvider::Google: return "Google";
        case MobileServiceAuthenticationProvider::Twitter: return "Twitter";
        case MobileServiceAuthenticationProvider::Facebook: return "Facebook";
        case MobileServiceAuthenticationProvider::EnterpriseDirectory: return "EnterpriseDirectory";
    }
    // Reached only by a value outside the enumerators, such as a cast from 7.
    return "PlatformAccount";
}

void to_json(nlohmann::json& j, const AccessToken& v) { j = nlohmann::json{{"access_token", v.access_token}}; }
void from_json(const nlohmann::json& j, AccessToken& v) { ReadString(j, "access_token", v.access_token); }

void to_json(nlohmann::json& j, const User& v) { j = nlohmann::json{{"userId", v.userId}}; }
void from_json(const nlohmann::json& j, User& v) { ReadString(j, "userId", v.userId); }

void to_json(nlohmann::json& j, const MobileServiceUser& v) {
    j = nlohmann::json{{"authenticationToken", v.authenticationToken}, {"user", v.user}};
}
void from_json(const nlohmann::json& j, MobileServiceUser& v) {
    // A login reply of another shape must fail rather than pass as a user with an empty token.
    // DecodeJsonBody catches this, leaves Data empty and puts the text in DecodeError.
    if (!j.is_object()) throw nlohmann::json::type_error::create(302, "login reply is not an object", &j);
    ReadString(j, "authenticationToken", v.authenticationToken);
    auto it = j.find("user");
    if (it != j.end()) from_json(*it, v.user);
}

void to_json(nlohmann::json& j, const ResponseError& v) { j = nlohmann::json{{"code", v.code}, {"error", v.error}}; }
void from_json(const nlohmann::json& j, ResponseError& v) {
    if (j.is_object()) {
        auto it = j.find("code");
        // A code sent as "404" or 404.0 is no JSON integer and leaves 0.
        if (it != j.end() && it->is_number_integer()) v.code = it->get<std::int32_t>();
    }
    ReadString(j, "error", v.error);
}

void to_json(nlohmann::json& j, const MobileServiceDataModel& v) { j = nlohmann::json{{"id", v.id}}; }
void from_json(const nlohmann::json& j, MobileServiceDataModel& v) { ReadString(j, "id", v.id); }

}  // namespace vr360
