#include "server/check/LayoutCheck.h"

#include <cmath>
#include <cstdio>

namespace vr360::server::check {
namespace {

// Frames are whole pixels and encoders round sizes to even numbers: 2% off is still a fit.
constexpr double kTolerance = 0.02;

bool Near(double value, double wanted) { return std::abs(value / wanted - 1.0) <= kTolerance; }

}  // namespace

std::optional<LayoutMisfit> CheckLayoutFit(const ContentLayout& layout, int width, int height) {
    if (width <= 0 || height <= 0) return std::nullopt;  // no size to judge (reported elsewhere)
    const double eyeWidth = static_cast<double>(width) / layout.EyesAcross();
    const double eyeHeight = static_cast<double>(height) / layout.EyesDown();
    const double aspect = layout.EyeAspect();
    const double eyeRatio = eyeWidth / eyeHeight;
    if (Near(eyeRatio, aspect)) return std::nullopt;
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    const std::string wanted = std::to_string(layout.EyeAspect()) + ":1";
    if (layout.stereo != StereoLayout::Mono && Near(static_cast<double>(width) / height, aspect)) {
        return LayoutMisfit{Severity::Warning,
                            "is " + size + ", a half-size " + LayoutName(layout) + " frame (each eye squeezed to half its " +
                                (layout.stereo == StereoLayout::SideBySide ? "width" : "height") +
                                "): it plays stretched back, with half the detail"};
    }
    char ratio[32];
    std::snprintf(ratio, sizeof ratio, "%.2f:1", eyeRatio);
    // A mono 360° picture of other proportions has always played, stretched round the sphere;
    // catalogues made before the layout fields meant anything keep checking as they did.
    const bool mono360 = layout == ContentLayout{};
    return LayoutMisfit{mono360 ? Severity::Warning : Severity::Error,
                        "is " + size + ": as " + LayoutName(layout) + " each eye's picture would be " + ratio + ", not " +
                            wanted + (mono360 ? " (it shows stretched)" : " (stereoscopic or dimention_type does not fit it)")};
}

}  // namespace vr360::server::check
