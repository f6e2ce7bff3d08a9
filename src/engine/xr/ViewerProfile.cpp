/*
 * Turns a viewer profile into JSON text and back, with one range check on the way in. Parsing
 * starts from the default profile, overwrites the fields the text names and then tests the whole,
 * so a caller gets either a complete plausible profile or none. Writing makes no such check, so
 * text made from an out-of-range profile is refused when it is read back.
 */
#include "engine/xr/ViewerProfile.h"

#include <cmath>

#include <nlohmann/json.hpp>

namespace vr360 {

bool ViewerProfile::IsPlausible() const {
    // Both bounds are inclusive: a field of view of 80 passes and 80.5 fails.
    auto inRange = [](float v, float lo, float hi) { return std::isfinite(v) && v >= lo && v <= hi; };
    return name.size() <= 200 && inRange(interLensDistanceMeters, 0.03f, 0.10f) &&
           inRange(screenToLensDistanceMeters, 0.01f, 0.10f) && inRange(fieldOfViewDegrees, 20.0f, 80.0f) &&
           inRange(distortionK1, -1.0f, 2.0f) && inRange(distortionK2, -1.0f, 2.0f);
}

std::optional<ViewerProfile> ParseViewerProfile(std::string_view text) {
    // The last argument turns exceptions off, so malformed text comes back as a discarded value
    // for the next line to test.
    const auto json = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (json.is_discarded() || !json.is_object()) return std::nullopt;
    ViewerProfile profile;
    auto readNumber = [&json](const char* key, float& into) {
        auto it = json.find(key);
        // A missing key counts as success and keeps the default; a key of the wrong type fails the
        // whole parse.
        if (it == json.end()) return true;
        if (!it->is_number()) return false;
        into = it->get<float>();
        return true;
    };
    if (auto it = json.find("name"); it != json.end()) {
        if (!it->is_string()) return std::nullopt;
        profile.name = it->get<std::string>();
    }
    if (!readNumber("interLensDistanceMeters", profile.interLensDistanceMeters) ||
        !readNumber("screenToLensDistanceMeters", profile.screenToLensDistanceMeters) ||
        !readNumber("fieldOfViewDegrees", profile.fieldOfViewDegrees) ||
        !readNumber("distortionK1", profile.distortionK1) || !readNumber("distortionK2", profile.distortionK2)) {
        return std::nullopt;
    }
    if (!profile.IsPlausible()) return std::nullopt;
    return profile;
}

std::string ViewerProfileToJson(const ViewerProfile& p) {
    nlohmann::json json{{"name", p.name},
                        {"interLensDistanceMeters", p.interLensDistanceMeters},
                        {"screenToLensDistanceMeters", p.screenToLensDistanceMeters},
                        {"fieldOfViewDegrees", p.fieldOfViewDegrees},
                        {"distortionK1", p.distortionK1},
                        {"distortionK2", p.distortionK2}};
    return json.dump(2);
}

}  // namespace vr360
