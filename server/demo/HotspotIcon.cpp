/*
 * Works out each pixel on its own from distances: how far its centre lies from the disc's edge,
 * the ring's middle line and the nearest of three arrow strokes. Each distance becomes a coverage
 * from 0 to 1, so edges fade over one pixel. White coverage sets the colour, disc coverage the
 * alpha.
 */
#include "server/demo/HotspotIcon.h"

#include <algorithm>
#include <cmath>

namespace vr360::server::demo {
namespace {

// Distance from the point p to the segment a-b.
float SegmentDistance(float px, float py, float ax, float ay, float bx, float by) {
    const float dx = bx - ax, dy = by - ay;
    // The clamp keeps the nearest point between a and b, which rounds the stroke ends. The two
    // points must differ, or this divides by zero.
    const float t = std::clamp(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
    return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

}  // namespace

std::vector<std::uint8_t> PaintHotspotIconRgba(int size, Rgb colour) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(size) * size * 4, 0);
    const float c = size / 2.0f, radius = size * 0.46f, ring = size * 0.06f, stroke = size * 0.07f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float px = x + 0.5f, py = y + 0.5f;
            const float d = std::hypot(px - c, py - c);
            const float disc = std::clamp(radius - d + 0.5f, 0.0f, 1.0f);
            if (disc <= 0) continue;
            // The arrow: a shaft and a head pointing up (forward).
            const float arrow = std::min({SegmentDistance(px, py, c, size * 0.72f, c, size * 0.28f),
                                          SegmentDistance(px, py, c, size * 0.26f, size * 0.32f, size * 0.46f),
                                          SegmentDistance(px, py, c, size * 0.26f, size * 0.68f, size * 0.46f)});
            // At size 100 the arrow is solid up to 6.5 from its line, and the ring, centred at 40,
            // covers about 37 to 43.
            const float white = std::max(std::clamp(stroke - arrow + 0.5f, 0.0f, 1.0f),
                                         std::clamp(ring / 2 - std::abs(d - (radius - ring)) + 0.5f, 0.0f, 1.0f));
            const Rgb pixel = Mix(colour, Rgb{255, 255, 255}, white);
            std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * size + x) * 4];
            p[0] = pixel.r;
            p[1] = pixel.g;
            p[2] = pixel.b;
            p[3] = static_cast<std::uint8_t>(std::lround(disc * 235));
        }
    return rgba;
}

}  // namespace vr360::server::demo
