/*
 * Holds the picture as packed rows of three bytes per pixel and does the drawing on it. Discs and
 * rings work out a coverage for each pixel of their bounding box and pass it to Blend, which deals
 * with the picture's edges for them and leaves the colour arithmetic to Mix.
 */
#include "server/demo/Raster.h"

#include <algorithm>
#include <cmath>

namespace vr360::server::demo {

// Rounds each channel to the nearest value; the clamp on t keeps the result within a byte. From
// 200 to 100 at t = 0.25 gives 175.
Rgb Mix(Rgb a, Rgb b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    auto channel = [t](std::uint8_t x, std::uint8_t y) {
        return static_cast<std::uint8_t>(std::lround(x + (y - x) * t));
    };
    return {channel(a.r, b.r), channel(a.g, b.g), channel(a.b, b.b)};
}

Raster::Raster(int width, int height)
    : mWidth(width), mHeight(height), mPixels(static_cast<std::size_t>(width) * height * 3, 0) {}

void Raster::Set(int x, int y, Rgb colour) {
    if (y < 0 || y >= mHeight) return;
    // The % operator keeps the sign of x, hence the added width: -1 becomes mWidth - 1. The width
    // must not be zero.
    x = ((x % mWidth) + mWidth) % mWidth;
    std::uint8_t* p = &mPixels[(static_cast<std::size_t>(y) * mWidth + x) * 3];
    p[0] = colour.r;
    p[1] = colour.g;
    p[2] = colour.b;
}

void Raster::Blend(int x, int y, Rgb colour, float alpha) {
    if (y < 0 || y >= mHeight || alpha <= 0.0f) return;
    x = ((x % mWidth) + mWidth) % mWidth;
    std::uint8_t* p = &mPixels[(static_cast<std::size_t>(y) * mWidth + x) * 3];
    const Rgb mixed = Mix({p[0], p[1], p[2]}, colour, alpha);
    p[0] = mixed.r;
    p[1] = mixed.g;
    p[2] = mixed.b;
}

void Raster::Disc(float cx, float cy, float radius, Rgb colour, float alpha) {
    const int y0 = static_cast<int>(std::floor(cy - radius - 1)), y1 = static_cast<int>(std::ceil(cy + radius + 1));
    const int x0 = static_cast<int>(std::floor(cx - radius - 1)), x1 = static_cast<int>(std::ceil(cx + radius + 1));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            // Measured to the pixel's centre. With a radius of 10, coverage is 1 up to d = 9.5,
            // 0.5 at 10 and 0 from 10.5.
            const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
            Blend(x, y, colour, alpha * std::clamp(radius - d + 0.5f, 0.0f, 1.0f));
        }
}

void Raster::Ring(float cx, float cy, float radius, float width, Rgb colour, float alpha) {
    const float outer = radius + width / 2;
    const int y0 = static_cast<int>(std::floor(cy - outer - 1)), y1 = static_cast<int>(std::ceil(cy + outer + 1));
    const int x0 = static_cast<int>(std::floor(cx - outer - 1)), x1 = static_cast<int>(std::ceil(cx + outer + 1));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            // Distance from the ring's centre line, so both edges soften alike: a width of 4 is
            // solid up to 1.5 and gone at 2.5.
            const float d = std::abs(std::hypot(x + 0.5f - cx, y + 0.5f - cy) - radius);
            Blend(x, y, colour, alpha * std::clamp(width / 2 - d + 0.5f, 0.0f, 1.0f));
        }
}

void Raster::FillRect(int x, int y, int w, int h, Rgb colour, float alpha) {
    for (int yy = y; yy < y + h; ++yy)
        for (int xx = x; xx < x + w; ++xx) Blend(xx, yy, colour, alpha);
}

Raster Raster::Downscaled(const Raster& source, int width, int height) {
    Raster out(width, height);
    for (int y = 0; y < height; ++y) {
        // When shrinking, neighbouring boxes meet without gap or overlap: 5 rows to 2 gives rows
        // 0-1 and 2-4. The minimum of one row keeps n above zero when enlarging.
        const int sy0 = y * source.mHeight / height, sy1 = std::max(sy0 + 1, (y + 1) * source.mHeight / height);
        for (int x = 0; x < width; ++x) {
            const int sx0 = x * source.mWidth / width, sx1 = std::max(sx0 + 1, (x + 1) * source.mWidth / width);
            unsigned sum[3] = {0, 0, 0};
            for (int sy = sy0; sy < sy1; ++sy)
                for (int sx = sx0; sx < sx1; ++sx)
                    for (int c = 0; c < 3; ++c)
                        sum[c] += source.mPixels[(static_cast<std::size_t>(sy) * source.mWidth + sx) * 3 + c];
            const unsigned n = static_cast<unsigned>((sy1 - sy0) * (sx1 - sx0));
            std::uint8_t* p = &out.mPixels[(static_cast<std::size_t>(y) * width + x) * 3];
            // Adding n / 2 rounds to nearest: a sum of 7 over 4 pixels gives 2.
            for (int c = 0; c < 3; ++c) p[c] = static_cast<std::uint8_t>((sum[c] + n / 2) / n);
        }
    }
    return out;
}

}  // namespace vr360::server::demo
