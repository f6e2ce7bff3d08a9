#pragma once
// ViewLink: a link to an exact view of a content, as `vr360 --open` takes it and as the copy
// key writes it: "CONTENT_ID[?t=SECONDS&yaw=DEG&pitch=DEG&fov=DEG]". Every field after the id is
// optional and given at most once; t is the movie's time, yaw the heading (turning right from
// the content's front), pitch how far the view looks up (positive) or down, fov the vertical
// field of view. Out-of-range angles are kept in range (yaw wrapped to -180..180, pitch and fov
// clamped); a content id that could not be a directory name, a field not listed, a repeated
// one or a value that is no finite number is refused with the reason.
//
// Threads: any. Plain values.

#include <optional>
#include <string>

namespace vr360 {

struct ViewLink {
    static constexpr double kMaxPitchDegrees = 85.0;
    static constexpr double kMinFieldOfView = 30.0;
    static constexpr double kMaxFieldOfView = 90.0;

    std::string contentId;
    std::optional<double> seconds;
    std::optional<double> yaw;
    std::optional<double> pitch;
    std::optional<double> fov;

    // The link's text; fields without a value are left out, numbers with at most one decimal.
    std::string Format() const;
};

struct ViewLinkParse {
    std::optional<ViewLink> link;
    std::string error;  // why the text is no link, when it is none
};
ViewLinkParse ParseViewLink(const std::string& text);

}  // namespace vr360
