#include "server/demo/PanoramaPainter.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vr360::server::demo {
namespace {

constexpr float kPi = 3.14159265358979f;

// The skyline height in degrees at a heading: a few sines whose phases and sizes come from the
// seed, so every photo has its own hills and they join up across south.
float HillDegrees(float headingDegrees, unsigned seed) {
    const float h = headingDegrees * kPi / 180.0f;
    float height = 4.0f;
    unsigned s = seed * 2654435761u;
    for (int k = 1; k <= 4; ++k) {
        s = s * 1664525u + 1013904223u;
        // The top 24 bits over 2^24 give a fraction from 0 up to, but not including, 1.
        const float phase = (s >> 8) / 16777216.0f * 2 * kPi;
        s = s * 1664525u + 1013904223u;
        const float size = 1.0f + (s >> 8) / 16777216.0f * 3.0f;
        // k + 1 is a whole number of waves per turn (2 to 5), which makes the heights at -180 and
        // 180 agree; a fractional factor would leave a step at the seam.
        height += size / k * std::sin(h * (k + 1) + phase);
    }
    // The lower limit also keeps the divisor in PaintPanorama's elevation / hills[x] away from
    // zero.
    return std::max(0.5f, height);
}

// How much of the pixel (x, y) the hills cover, 0 to 1: pixels far from the skyline are wholly
// sky or hill; those it crosses are sampled on a 4x4 grid, so the skyline is smooth rather than
// stair-stepped at any size.
float HillCover(const std::vector<float>& hills, int x, int y, int height, unsigned seed) {
    const int width = static_cast<int>(hills.size());
    const float degreesPerPixel = 180.0f / height;
    const float top = 90.0f - y * degreesPerPixel;
    const float bottom = top - degreesPerPixel;
    const float left = hills[(x + width - 1) % width], right = hills[(x + 1) % width];
    const float highest = std::max({left, hills[x], right}), lowest = std::min({left, hills[x], right});
    if (bottom >= highest) return 0.0f;
    if (top <= lowest) return 1.0f;
    constexpr int kSamples = 4;
    int covered = 0;
    for (int i = 0; i < kSamples; ++i) {
        const float heading = (x + (i + 0.5f) / kSamples) / width * 360.0f - 180.0f;
        const float skyline = HillDegrees(heading, seed);
        for (int j = 0; j < kSamples; ++j)
            if (top - (j + 0.5f) / kSamples * degreesPerPixel < skyline) ++covered;
    }
    return static_cast<float>(covered) / (kSamples * kSamples);
}

}  // namespace

// Dropping the whole part of u folds a heading into one turn: 270 and -90 both give 0.25 of the
// width, and 180 gives column 0, not width.
float ColumnOfHeading(float headingDegrees, int width) {
    float u = 0.5f + headingDegrees / 360.0f;
    u -= std::floor(u);
    return u * width;
}

float RowOfElevation(float elevationDegrees, int height) { return (0.5f - elevationDegrees / 180.0f) * height; }

Raster PaintPanorama(const PanoramaTheme& theme, int width, int height, const TextPainter& text) {
    Raster raster(width, height);
    const float pxPerDegree = width / 360.0f;
    const float line = std::max(1.0f, width / 2048.0f);  // grid line width in pixels
    const Rgb white{255, 255, 255};
    const Rgb dark{20, 20, 28};

    // Sky, hills and ground, row by row.
    std::vector<float> hills(static_cast<std::size_t>(width));
    for (int x = 0; x < width; ++x) hills[x] = HillDegrees((x + 0.5f) / width * 360.0f - 180.0f, theme.seed);
    for (int y = 0; y < height; ++y) {
        const float elevation = 90.0f - (y + 0.5f) * 180.0f / height;
        const Rgb sky = Mix(theme.skyHorizon, theme.skyTop, std::pow(std::max(0.0f, elevation) / 90.0f, 0.7f));
        const Rgb ground = Mix(theme.groundFar, theme.groundNear, std::pow(std::max(0.0f, -elevation) / 90.0f, 0.6f));
        for (int x = 0; x < width; ++x) {
            if (elevation < 0) {
                raster.Set(x, y, ground);
                continue;
            }
            const Rgb hill = Mix(theme.hills, theme.skyHorizon, std::min(1.0f, elevation / hills[x]) * 0.35f);
            raster.Set(x, y, Mix(sky, hill, HillCover(hills, x, y, height, theme.seed)));
        }
    }

    // Grid: every 30 degrees of heading, every 15 of elevation; the horizon brighter and wider.
    for (int h = -180; h < 180; h += 30) {
        const float cx = ColumnOfHeading(static_cast<float>(h), width);
        const float w = (h % 90 == 0) ? line * 2 : line;
        for (int y = 0; y < height; ++y)
            for (int x = static_cast<int>(std::floor(cx - w)); x <= static_cast<int>(std::ceil(cx + w)); ++x)
                raster.Blend(x, y, white, 0.35f * std::clamp(w / 2 - std::abs(x + 0.5f - cx) + 0.5f, 0.0f, 1.0f));
    }
    for (int e = -75; e <= 75; e += 15) {
        const float cy = RowOfElevation(static_cast<float>(e), height);
        const float w = e == 0 ? line * 3 : line;
        const float alpha = e == 0 ? 0.9f : 0.3f;
        for (int y = static_cast<int>(std::floor(cy - w)); y <= static_cast<int>(std::ceil(cy + w)); ++y) {
            const float a = alpha * std::clamp(w / 2 - std::abs(y + 0.5f - cy) + 0.5f, 0.0f, 1.0f);
            for (int x = 0; x < width; ++x) raster.Blend(x, y, white, a);
        }
    }

    // Compass letters just above the horizon, degrees just below it.
    const int letter = static_cast<int>(std::lround(9 * pxPerDegree));
    const int small = static_cast<int>(std::lround(3.2f * pxPerDegree));
    const int outline = std::max(1, letter / 24);
    const struct {
        int heading;
        const char* name;
    } compass[] = {{0, "N"}, {90, "E"}, {180, "S"}, {-90, "W"}};
    for (const auto& c : compass)
        text.DrawCentred(raster, c.name, ColumnOfHeading(static_cast<float>(c.heading), width),
                         RowOfElevation(8.0f, height), letter, white, dark, outline);
    for (int h = 0; h < 360; h += 30) {
        if (h % 90 == 0) continue;
        text.DrawCentred(raster, std::to_string(h), ColumnOfHeading(static_cast<float>(h), width),
                         RowOfElevation(-4.0f, height), small, white, dark, std::max(1, small / 12));
    }

    // The photo's own name above north, and its caption between it and the compass letter: low
    // enough that both are whole in the opening view of a wide landscape screen.
    text.DrawCentred(raster, theme.name, ColumnOfHeading(0, width), RowOfElevation(22.0f, height),
                     static_cast<int>(std::lround(5 * pxPerDegree)), white, dark, outline);
    if (!theme.caption.empty())
        text.DrawCentred(raster, theme.caption, ColumnOfHeading(0, width), RowOfElevation(15.5f, height), small, white,
                         dark, std::max(1, small / 12));

    for (const PanoramaSign& sign : theme.signs) {
        const float cx = ColumnOfHeading(sign.headingDegrees, width);
        const float cy = RowOfElevation(sign.elevationDegrees, height);
        const float r = 5 * pxPerDegree;
        raster.Disc(cx, cy, r, sign.colour, 0.85f);
        raster.Ring(cx, cy, r, std::max(2.0f, r / 8), white);
        text.DrawCentred(raster, sign.label, cx, cy + r + small * 1.2f, small, white, dark, std::max(1, small / 12));
    }
    return raster;
}

}  // namespace vr360::server::demo
