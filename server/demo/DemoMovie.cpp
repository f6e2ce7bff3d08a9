/*
 * Paints what stays the same once and only the changes per frame. WriteDemoMovie converts the
 * panorama and one counter tile per second to YUV 4:2:0 up front; its paint callback then copies
 * the background, copies the current second's tile and blends the buoy straight into the planes.
 * DemoMovieStill composes the first frame in RGB in the same order. Both take the counter's place
 * from CounterBox and the buoy's from BuoyHeading, so still and movie match.
 */
#include "server/demo/DemoMovie.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace vr360::server::demo {
namespace {

constexpr Rgb kBuoy{255, 130, 20};
constexpr float kStartHeading = -60, kEndHeading = 60, kBuoyElevation = -6, kBuoyRadiusDegrees = 3.5f;
constexpr float kCounterElevation = -20;  // on the water, under north

// One 4:2:0 chroma sample covers 2 x 2 pixels, so an odd corner or size would split a sample.
struct Placement {
    int x = 0, y = 0, w = 0, h = 0;  // even, inside the picture
};

// The box of the second counter: centred above north.
Placement CounterBox(int width, int height) {
    Placement p;
    // Adding 1 and clearing the lowest bit rounds an odd size up to even: at width 3840, 149
    // becomes 150; at height 1920, 128 stays 128.
    p.w = (static_cast<int>(width * 14 / 360.0f) + 1) & ~1;
    p.h = (static_cast<int>(height * 12 / 180.0f) + 1) & ~1;
    p.x = (static_cast<int>(ColumnOfHeading(0, width)) - p.w / 2) & ~1;
    p.y = (static_cast<int>(RowOfElevation(kCounterElevation, height)) - p.h / 2) & ~1;
    return p;
}

// The tile starts as a copy of the scenery under it, so it can later be pasted without blending.
// Rows are copied one by one because the two rasters differ in row length.
Raster CounterTile(const Raster& background, const Placement& box, int second, const TextPainter& text) {
    Raster tile(box.w, box.h);
    for (int y = 0; y < box.h; ++y)
        std::memcpy(&tile.Bytes()[static_cast<std::size_t>(y) * box.w * 3],
                    &background.Bytes()[(static_cast<std::size_t>(box.y + y) * background.Width() + box.x) * 3],
                    static_cast<std::size_t>(box.w) * 3);
    tile.FillRect(0, 0, box.w, box.h, Rgb{10, 10, 20}, 0.55f);
    text.DrawCentred(tile, std::to_string(second), box.w / 2.0f, box.h / 2.0f, box.h * 6 / 10, Rgb{255, 230, 120},
                     Rgb{0, 0, 0}, std::max(1, box.h / 40));
    return tile;
}

float BuoyHeading(int frame, const MovieSettings& s) {
    // Dividing by frameCount - 1 puts the last frame exactly on kEndHeading: with 301 frames,
    // frame 150 is at heading 0. A one-frame movie stays at the start instead of dividing by zero.
    const float t = s.frameCount > 1 ? static_cast<float>(frame) / (s.frameCount - 1) : 0.0f;
    return kStartHeading + (kEndHeading - kStartHeading) * t;
}

// A disc in the luma plane and the matching half-size disc in both chroma planes.
void DrawBuoy(YuvFrame& f, float cx, float cy, float radius) {
    const YuvColour c = ToYuv(kBuoy);
    for (int y = std::max(0, static_cast<int>(cy - radius - 1)); y < std::min(f.height, static_cast<int>(cy + radius + 2)); ++y)
        for (int x = std::max(0, static_cast<int>(cx - radius - 1)); x < std::min(f.width, static_cast<int>(cx + radius + 2)); ++x) {
            // Coverage measured from the pixel's centre gives a soft edge one pixel wide: for
            // radius 10, distance 9.5 gives 1, 10 gives 0.5 and 10.5 gives 0.
            const float a = std::clamp(radius - std::hypot(x + 0.5f - cx, y + 0.5f - cy) + 0.5f, 0.0f, 1.0f);
            std::uint8_t& p = f.planes[0][static_cast<std::size_t>(y) * f.strides[0] + x];
            p = static_cast<std::uint8_t>(std::lround(p + (c.y - p) * a));
        }
    const float hx = cx / 2, hy = cy / 2, hr = radius / 2;
    for (int y = std::max(0, static_cast<int>(hy - hr - 1)); y < std::min(f.height / 2, static_cast<int>(hy + hr + 2)); ++y)
        for (int x = std::max(0, static_cast<int>(hx - hr - 1)); x < std::min(f.width / 2, static_cast<int>(hx + hr + 2)); ++x) {
            const float a = std::clamp(hr - std::hypot(x + 0.5f - hx, y + 0.5f - hy) + 0.5f, 0.0f, 1.0f);
            std::uint8_t& u = f.planes[1][static_cast<std::size_t>(y) * f.strides[1] + x];
            std::uint8_t& v = f.planes[2][static_cast<std::size_t>(y) * f.strides[2] + x];
            u = static_cast<std::uint8_t>(std::lround(u + (c.u - u) * a));
            v = static_cast<std::uint8_t>(std::lround(v + (c.v - v) * a));
        }
}

}  // namespace

Raster DemoMovieStill(const MovieSettings& settings, const PanoramaTheme& background, const TextPainter& text) {
    Raster still = PaintPanorama(background, settings.width, settings.height, text);
    const Placement box = CounterBox(settings.width, settings.height);
    const Raster tile = CounterTile(still, box, 0, text);
    for (int y = 0; y < box.h; ++y)
        std::memcpy(&still.Bytes()[(static_cast<std::size_t>(box.y + y) * settings.width + box.x) * 3],
                    &tile.Bytes()[static_cast<std::size_t>(y) * box.w * 3], static_cast<std::size_t>(box.w) * 3);
    const float r = kBuoyRadiusDegrees * settings.width / 360.0f;
    still.Disc(ColumnOfHeading(BuoyHeading(0, settings), settings.width), RowOfElevation(kBuoyElevation, settings.height), r,
               kBuoy);
    return still;
}

bool WriteDemoMovie(const std::filesystem::path& file, const MovieSettings& settings, const PanoramaTheme& background,
                    const TextPainter& text, const FrameProgress& progress, std::string& error) {
    const Raster picture = PaintPanorama(background, settings.width, settings.height, text);
    std::optional<YuvImage> backgroundYuv = ToYuv420(picture, error);
    if (!backgroundYuv) return false;
    const Placement box = CounterBox(settings.width, settings.height);
    // Rounds up so that a last, partial second has its tile too: 301 frames at 30 per second need
    // 11.
    const int seconds = (settings.frameCount + settings.framesPerSecond - 1) / settings.framesPerSecond;
    std::vector<YuvImage> counters;
    for (int s = 0; s < seconds; ++s) {
        std::optional<YuvImage> tile = ToYuv420(CounterTile(picture, box, s, text), error);
        if (!tile) return false;
        counters.push_back(std::move(*tile));
    }
    const float radius = kBuoyRadiusDegrees * settings.width / 360.0f;
    const float buoyRow = RowOfElevation(kBuoyElevation, settings.height);
    auto paint = [&](int index, YuvFrame& frame) {
        // Copying the whole background first wipes the buoy and counter of whatever frame the
        // buffer held before.
        BlitYuv(frame, *backgroundYuv, 0, 0);
        // Integer division picks the second: frame 59 at 30 per second shows 1. At least one tile
        // must exist, so frameCount has to be 1 or more.
        BlitYuv(frame, counters[std::min<std::size_t>(index / settings.framesPerSecond, counters.size() - 1)], box.x, box.y);
        DrawBuoy(frame, ColumnOfHeading(BuoyHeading(index, settings), settings.width), buoyRow, radius);
    };
    return EncodeMp4(file, settings, paint, progress, error);
}

}  // namespace vr360::server::demo
