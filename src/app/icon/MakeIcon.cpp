// Draws the app's icon at build time (nothing is downloaded): a 360-degree globe, a ring with
// its equator and a meridian ellipse on a rounded dark-blue tile. Usage: MakeIcon OUT.png SIZE

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/render/PixelImage.h"

namespace {

// Coverage of a line of `width` around distance 0 (soft edges, one pixel of anti-aliasing).
float Stroke(float distance, float width) { return std::clamp(width / 2.0f + 0.5f - std::fabs(distance), 0.0f, 1.0f); }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: MakeIcon OUT.png SIZE\n");
        return 2;
    }
    const int size = std::atoi(argv[2]);
    if (size < 16 || size > 1024) {
        std::fprintf(stderr, "MakeIcon: SIZE must be 16..1024\n");
        return 2;
    }
    vr360::PixelImage image;
    image.width = image.height = size;
    image.rgba.resize(static_cast<std::size_t>(size) * size * 4);
    const float s = static_cast<float>(size);
    const float corner = s * 0.18f, ring = s * 0.36f, line = s * 0.045f;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const float px = x + 0.5f, py = y + 0.5f;
            // The rounded tile: distance outside the rounded square.
            const float qx = std::max(std::fabs(px - s / 2) - (s / 2 - corner), 0.0f);
            const float qy = std::max(std::fabs(py - s / 2) - (s / 2 - corner), 0.0f);
            const float tile = std::clamp(corner - std::hypot(qx, qy) + 0.5f, 0.0f, 1.0f);
            const float dx = px - s / 2, dy = py - s / 2, r = std::hypot(dx, dy);
            float ink = Stroke(r - ring, line);
            if (r < ring) {
                ink = std::max(ink, Stroke(dy, line * 0.8f));  // the equator
                // The meridian: an ellipse half as wide as the ring.
                const float e = std::hypot(dx / 0.45f, dy) - ring;
                ink = std::max(ink, Stroke(e * 0.45f, line * 0.8f));
            }
            // Tile from deep blue at the top to a lighter blue below; the globe in white.
            const float t = py / s;
            const float base[3] = {20 + 20 * t, 60 + 60 * t, 140 + 80 * t};
            std::uint8_t* p = &image.rgba[(static_cast<std::size_t>(y) * size + x) * 4];
            for (int c = 0; c < 3; ++c) p[c] = static_cast<std::uint8_t>(base[c] + (255 - base[c]) * ink);
            p[3] = static_cast<std::uint8_t>(255 * tile);
        }
    }
    return vr360::WritePngFile(argv[1], image) ? 0 : 1;
}
