// The demo photos' skyline is drawn smooth: where the hills meet the sky, the pixels the edge
// crosses are blends of the two, not a staircase of whole hill and whole sky pixels.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "server/demo/PanoramaPainter.h"

namespace vr360 {
namespace {

using server::demo::PanoramaTheme;
using server::demo::Raster;
using server::demo::Rgb;

TEST(PanoramaPainter, TheSkylineIsAntiAliased) {
    PanoramaTheme theme;
    theme.skyTop = theme.skyHorizon = Rgb{0, 0, 255};
    theme.hills = Rgb{0, 255, 0};
    theme.groundFar = theme.groundNear = Rgb{80, 60, 40};
    theme.seed = 7;
    const server::demo::TextPainter text;
    const int width = 1024, height = 512;
    const Raster raster = server::demo::PaintPanorama(theme, width, height, text);
    const auto& px = raster.Bytes();

    // Columns clear of the grid lines (every 30 degrees) and the compass letters (every 90).
    int columns = 0, blended = 0;
    for (int x = 0; x < width; ++x) {
        const float heading = (x + 0.5f) / width * 360.0f;
        if (std::fmod(heading + 4.0f, 30.0f) < 8.0f) continue;
        ++columns;
        // Walk down from above the highest hill to the first pixel with any hill green in it;
        // the faint white grid lines (which add red) are stepped over.
        for (int y = static_cast<int>(server::demo::RowOfElevation(16.0f, height)); y < height / 2 - 4; ++y) {
            const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
            const int green = px[i + 1];
            if (green == 0 || px[i] != 0) continue;
            // A whole hill pixel at the top of the hill is at least 0.65 hill green.
            if (green < 150) ++blended;
            break;
        }
    }
    ASSERT_GT(columns, width / 2);
    // Most columns' edge pixel is partly covered (about 60% here); a staircase has none.
    EXPECT_GT(blended, columns / 2) << blended << " of " << columns << " columns blend at the skyline";
}

}  // namespace
}  // namespace vr360
