#pragma once
// PanoramaPainter: draws the demo's equirectangular 360-degree photos so that a viewer can tell
// at a glance where it looks: sky above and ground below a bright horizon, a grid every 30
// degrees of heading and 15 of elevation, the compass letters N, E, S, W at their headings
// and the heading in degrees every 30 degrees, the photo's name in large letters above north,
// and a landscape of hills whose shape is the photo's own.
//
// Mapping: the picture's centre column faces heading 0 (north, +z); u grows as the heading
// turns right (east at three quarters of the width, west at one quarter, south at both
// edges); the top row is straight up, the middle row the horizon.
//
// Plain functions of their inputs: the same theme and size give the same pixels.

#include <string>
#include <vector>

#include "server/demo/Raster.h"
#include "server/demo/TextPainter.h"

namespace vr360::server::demo {

// A sign in the photo: a ringed disc with a label under it, e.g. where a tour's hotspot leads.
struct PanoramaSign {
    float headingDegrees = 0;    // 0 north, 90 east
    float elevationDegrees = 0;  // above the horizon, negative below
    std::string label;
    Rgb colour{255, 255, 255};
};

struct PanoramaTheme {
    std::string name;  // drawn large above north
    std::string caption;  // drawn smaller under the name
    Rgb skyTop, skyHorizon, groundFar, groundNear, hills;
    unsigned seed = 1;   // shapes the hills
    std::vector<PanoramaSign> signs;
};

// Column and row of a direction in a picture of that size.
float ColumnOfHeading(float headingDegrees, int width);
float RowOfElevation(float elevationDegrees, int height);

Raster PaintPanorama(const PanoramaTheme& theme, int width, int height, const TextPainter& text);

}  // namespace vr360::server::demo
