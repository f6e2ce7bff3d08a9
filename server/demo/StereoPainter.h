#pragma once
// StereoPainter: the demo's stereo pictures. A scene is a PanoramaPainter background, far
// away (the same in both eyes), and round lanterns at a few distances in front of it. Each eye
// sees a lantern from its own place, half the eye distance to the side, so a lantern at d metres
// lies kEyeDistanceMeters / 2 / d radians further right for the left eye than for the right:
// near lanterns part more than far ones, and depth shows in a viewer. Both eyes get the same
// colours; only the places differ.
//
// The pictures are equirectangular like PanoramaPainter's; a stereo frame holds the two eyes'
// pictures as core/ContentLayout.h lays them out (left on top, or left on the left), and a
// 180° picture is the front half of the round (headings -90 to 90).
//
// Plain functions of their inputs; any thread (one TextPainter per thread).

#include <string>
#include <vector>

#include "core/ContentLayout.h"
#include "server/demo/PanoramaPainter.h"
#include "server/demo/Raster.h"
#include "server/demo/TextPainter.h"

namespace vr360::server::demo {

inline constexpr float kEyeDistanceMeters = 0.064f;

struct DepthObject {
    float headingDegrees = 0;
    float elevationDegrees = 0;
    float distanceMeters = 3;
    float radiusMeters = 0.25f;
    Rgb colour{255, 200, 80};
    std::string label;  // drawn under it, at its depth ("2 M")
};

enum class StereoEye { Left, Right };

// How far right of its true heading `eye` sees a thing `distanceMeters` away, in degrees.
float EyeHeadingShift(float distanceMeters, StereoEye eye);

// `objects` drawn for `eye` over a copy of `background` (a 360° picture), far ones first.
Raster PaintForEye(const Raster& background, const std::vector<DepthObject>& objects, StereoEye eye,
                   const TextPainter& text);

// The two eyes' 360° pictures (each 2:1, the same size) as one frame of `layout`; a 180° layout
// takes the front half of each.
Raster ComposeStereoFrame(const Raster& left, const Raster& right, const ContentLayout& layout);

// The size of one eye's 360° picture whose frame of `layout` is `frameWidth` wide.
int EyePanoramaWidth(int frameWidth, const ContentLayout& layout);

}  // namespace vr360::server::demo
