#pragma once
// Pictures that are small files but huge images: a PNG of one bit a pixel, all black, whose
// rows deflate to almost nothing (a 30000×30000 one is about 100 KB on disk and 3.6 GB as
// RGBA). Written row by row, so making one never holds the image.

#include <string>

namespace vr360::test {

// The PNG file's bytes of a `width` by `height` black picture.
std::string HugePng(int width, int height);

}  // namespace vr360::test
