/*
 * Writes a 1-bit grey PNG of the given size through libpng, feeding it the same zeroed row again
 * and again. The picture is never held whole in memory, and equal rows compress to a small file
 * that claims huge dimensions.
 */
#include "support/PictureBombs.h"

#include <png.h>

#include <stdexcept>
#include <vector>

namespace vr360::test {

std::string HugePng(int width, int height) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) throw std::runtime_error("libpng cannot start");
    std::string bytes;
    // libpng reports an error by jumping back here, where its structs are freed before the throw.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("libpng failed to write the picture");
    }
    png_set_write_fn(
        png, &bytes,
        [](png_structp p, png_bytep data, png_size_t size) {
            static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<const char*>(data), size);
        },
        nullptr);
    // Lifts libpng's default limit of a million pixels a side.
    png_set_user_limits(png, 0x7fffffff, 0x7fffffff);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 1, PNG_COLOR_TYPE_GRAY,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(png, 0, PNG_FILTER_NONE);
    png_write_info(png, info);
    // Eight pixels to a byte, rounded up: a width of 9 takes 2 bytes.
    std::vector<png_byte> row((static_cast<std::size_t>(width) + 7) / 8, 0);
    for (int y = 0; y < height; ++y) png_write_row(png, row.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return bytes;
}

}  // namespace vr360::test
