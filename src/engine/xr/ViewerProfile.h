#pragma once
// ViewerProfile: the optics of a phone viewer (goggles) that the stereo rendering needs, and its
// text form.
//
// Units are in the names. The field of view is the half-angle from each eye's centre to the
// edges of what the lens shows (left = towards the nose for the right eye and away from it for
// the left one is not told apart: viewers are symmetric enough for a phone). Distortion is the
// radial barrel model r' = r (1 + k1 r² + k2 r⁴), r in tan-angle units.
//
// Text form (JSON object; unknown keys are ignored, missing keys take the default's value):
//   {"name": "...", "interLensDistanceMeters": 0.064, "screenToLensDistanceMeters": 0.042,
//    "fieldOfViewDegrees": 50, "distortionK1": 0.22, "distortionK2": 0.24}
// A profile whose values are out of range (see IsPlausible) is rejected as a whole.
//
// Pure functions; any thread.

#include <optional>
#include <string>
#include <string_view>

namespace vr360 {

struct ViewerProfile {
    std::string name = "Default viewer";
    float interLensDistanceMeters = 0.064f;
    float screenToLensDistanceMeters = 0.042f;
    float fieldOfViewDegrees = 50.0f;
    float distortionK1 = 0.22f;
    float distortionK2 = 0.24f;

    static ViewerProfile Default() { return {}; }
    bool IsPlausible() const;

    friend bool operator==(const ViewerProfile&, const ViewerProfile&) = default;
};

// None when the text is not a JSON object or a value is missing its range.
std::optional<ViewerProfile> ParseViewerProfile(std::string_view text);
std::string ViewerProfileToJson(const ViewerProfile& profile);

}  // namespace vr360
