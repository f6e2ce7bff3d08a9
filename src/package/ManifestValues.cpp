/*
 * Parses a manifest's text into a JSON array and reads typed values out of its objects.
 * ReadTopLevelArray comes first; the other readers then take single objects and look up one key
 * each. A fault comes back as false, a null pointer or none, with its reason in `error`, which a
 * success leaves as it was.
 */
#include "package/ManifestValues.h"

#include "engine/net/JsonReader.h"
#include "package/PackageFiles.h"

namespace vr360 {

namespace {
std::string Quoted(std::string_view key) { return "\"" + std::string(key) + "\""; }
}  // namespace

bool ReadOptionalString(const nlohmann::json& object, std::string_view key, std::optional<std::string>& out,
                        std::string& error) {
    // Cleared first, so an `out` reused from one object to the next never keeps the earlier
    // string.
    out.reset();
    auto it = object.find(std::string(key));
    if (it == object.end()) return true;
    // A JSON null under the key is a fault too, not a missing key.
    if (!it->is_string()) {
        error = Quoted(key) + " is not a string";
        return false;
    }
    out = it->get<std::string>();
    return true;
}

bool ReadRequiredFloat(const nlohmann::json& object, std::string_view key, float& out, std::string& error) {
    auto it = object.find(std::string(key));
    // nlohmann reads a token with a fraction (or an exponent) as a float and any other as an
    // integer, which is the number rule here.
    if (it == object.end() || !it->is_number_float()) {
        error = Quoted(key) + " is missing or not written with a decimal point";
        return false;
    }
    // Reached only on success: after a fault `out` still holds what the caller put there.
    out = static_cast<float>(it->get<double>());
    return true;
}

const nlohmann::json* RequiredArray(const nlohmann::json& object, std::string_view key, std::string& error) {
    auto it = object.find(std::string(key));
    if (it == object.end() || !it->is_array()) {
        error = Quoted(key) + " is missing or not an array";
        return nullptr;
    }
    // Points into `object` itself, so it holds only while that value lives unchanged.
    return &*it;
}

std::optional<nlohmann::json> ReadTopLevelArray(std::string_view text, std::string& error) {
    std::string why;
    std::optional<nlohmann::json> doc = ParseJson(StripByteOrderMark(text), why);
    if (!doc) {
        error = "not JSON: " + why;
        return std::nullopt;
    }
    if (!doc->is_array()) {
        error = "the top level is not an array";
        return std::nullopt;
    }
    return doc;
}

}  // namespace vr360
