#pragma once
// Raster: an 8-bit RGB picture in memory, with the few drawing steps the demo content needs
// (blended pixels, filled discs and rectangles). Coordinates are in pixels; x wraps around the
// width when asked, because the pictures are equirectangular panoramas whose left and right
// edges meet. Plain value; any thread (one picture per thread).

#include <cstdint>
#include <vector>

namespace vr360::server::demo {

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
};

Rgb Mix(Rgb a, Rgb b, float t);  // t = 0 gives a, 1 gives b

class Raster {
public:
    Raster(int width, int height);

    int Width() const { return mWidth; }
    int Height() const { return mHeight; }
    const std::vector<std::uint8_t>& Bytes() const { return mPixels; }
    std::vector<std::uint8_t>& Bytes() { return mPixels; }

    void Set(int x, int y, Rgb colour);
    // Blends `colour` over the pixel with coverage `alpha` (0..1); x wraps around the width,
    // rows outside the picture are skipped.
    void Blend(int x, int y, Rgb colour, float alpha);
    // A disc with a soft one-pixel edge, centred at (cx, cy).
    void Disc(float cx, float cy, float radius, Rgb colour, float alpha = 1.0f);
    // A ring between radius - width/2 and radius + width/2.
    void Ring(float cx, float cy, float radius, float width, Rgb colour, float alpha = 1.0f);
    void FillRect(int x, int y, int w, int h, Rgb colour, float alpha = 1.0f);
    // Scales `source` into a new raster of the given size (box filter; for thumbnails).
    static Raster Downscaled(const Raster& source, int width, int height);

private:
    int mWidth;
    int mHeight;
    std::vector<std::uint8_t> mPixels;  // rows top to bottom, RGB
};

}  // namespace vr360::server::demo
