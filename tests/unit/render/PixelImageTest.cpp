// The image decoder's limits on real encoded pictures: a PNG past the size asked for is scaled
// while its rows are read, to the very pixels a whole decode and FitImage give (RGB, grey and
// alpha; odd sizes; interlaced and 16-bit linear ones take the whole-decode path), and one over
// 8192×8192 pixels is refused from its header before any pixel is decoded.

#include <gtest/gtest.h>

#include <png.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/render/PixelImage.h"
#include "support/PictureBombs.h"

namespace vr360 {
namespace {

// A PNG of `width` × `height` in the simplified writer's `format` (or 8-bit RGBA Adam7), of a
// pattern that differs from pixel to pixel.
std::vector<std::uint8_t> PatternPng(int width, int height, png_uint_32 format, bool interlaced = false) {
    // The casts wrap modulo 256, so red at x = 40, y = 0 is 280 - 256 = 24. Alpha stays within 128
    // to 255, so no pixel is fully transparent.
    PixelImage image;
    image.width = width;
    image.height = height;
    image.rgba.resize(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = &image.rgba[(static_cast<std::size_t>(y) * width + x) * 4];
            p[0] = static_cast<std::uint8_t>(x * 7 + y * 3);
            p[1] = static_cast<std::uint8_t>(x * x + y);
            p[2] = static_cast<std::uint8_t>(255 - y * 5);
            p[3] = static_cast<std::uint8_t>(128 + (x ^ y) % 128);
        }
    }
    // This branch ignores `format` and returns 8-bit RGBA whatever the caller passed.
    if (interlaced) {
        // The simplified writer has no interlacing: the row API writes an Adam7 PNG.
        std::vector<std::uint8_t> bytes;
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        // libpng hands each finished piece to the callback, which finds `bytes` again through the
        // io pointer and appends to it. The last nullptr stands for the flush function, as a
        // vector has nothing to flush.
        png_set_write_fn(
            png, &bytes,
            [](png_structp p, png_bytep data, png_size_t size) {
                auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(p));
                out->insert(out->end(), data, data + size);
            },
            nullptr);
        png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_ADAM7, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        std::vector<png_bytep> rows;
        // The row pointers point into image.rgba, which must not be resized before png_write_image
        // has run.
        for (int y = 0; y < height; ++y) rows.push_back(&image.rgba[static_cast<std::size_t>(y) * width * 4]);
        // Goes through the Adam7 passes by itself, so it needs all the rows at once.
        png_write_image(png, rows.data());
        png_write_end(png, nullptr);
        png_destroy_write_struct(&png, &info);
        return bytes;
    }
    png_image png;
    // The simplified API wants the struct zeroed, its opaque pointer above all, before version and
    // size are set.
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(width);
    png.height = static_cast<png_uint_32>(height);
    png.format = format;
    // The writer takes pixels in `format`: convert the RGBA pattern by hand.
    const std::size_t channels = PNG_IMAGE_SAMPLE_CHANNELS(format);
    const std::size_t sampleBytes = PNG_IMAGE_SAMPLE_COMPONENT_SIZE(format);
    // Rows are packed without padding. A 70 × 301 grey and alpha picture takes 70 * 301 * 2 * 1 =
    // 42140 bytes.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * channels * sampleBytes);
    for (std::size_t i = 0; i < static_cast<std::size_t>(width) * height; ++i) {
        const std::uint8_t* rgba = &image.rgba[i * 4];
        std::uint8_t samples[4] = {rgba[0], rgba[1], rgba[2], rgba[3]};
        // With one or two channels the grey is the pattern's red, and alpha has to move from the
        // fourth place to the second, or the loop below would write green as alpha.
        if (channels <= 2) samples[1] = rgba[3];  // grey, alpha
        for (std::size_t c = 0; c < channels; ++c) {
            if (sampleBytes == 2) {
                // Multiplying by 257 spreads 8 bits over the full 16-bit range: 0 stays 0 and 255
                // becomes 65535.
                const std::uint16_t v = static_cast<std::uint16_t>(samples[c] * 257);
                // Copies the sample in the machine's own byte order, as the simplified writer
                // expects 16-bit input, without casting the byte buffer to another type.
                std::memcpy(&pixels[(i * channels + c) * 2], &v, 2);
            } else {
                pixels[i * channels + c] = samples[c];
            }
        }
    }
    png_alloc_size_t size = 0;
    // With a null buffer the call writes no PNG and just stores the needed size, which the second
    // call takes as the buffer's capacity. The row stride of 0 means tightly packed rows.
    png_image_write_to_memory(&png, nullptr, &size, 0, pixels.data(), 0, nullptr);
    std::vector<std::uint8_t> bytes(size);
    EXPECT_TRUE(png_image_write_to_memory(&png, bytes.data(), &size, 0, pixels.data(), 0, nullptr)) << png.message;
    // The second call sets size to the bytes it really wrote, so the tail of the buffer is
    // dropped.
    bytes.resize(size);
    return bytes;
}

// Each picture is decoded twice from the same bytes: once whole and then shrunk by FitImage, once
// with the limit given to DecodeImage. The first result serves as the reference, so no expected
// pixels are stored here.
TEST(PixelImageTest, APngPastTheSizeAskedForIsScaledAsAWholeDecodeAndFitImageWould) {
    struct Case {
        const char* what;
        int width, height;
        png_uint_32 format;
        bool interlaced;
        // The limit for the longer side, whichever that is: 301 rows against 70 columns in the
        // upright case.
        int maxSide;
    };
    const Case cases[] = {
        {"RGBA, 2:1", 300, 150, PNG_FORMAT_RGBA, false, 64},
        {"RGB, odd sizes", 257, 131, PNG_FORMAT_RGB, false, 100},
        {"grey", 200, 90, PNG_FORMAT_GRAY, false, 33},
        {"grey and alpha, upright", 70, 301, PNG_FORMAT_GA, false, 64},
        {"16-bit RGBA", 130, 130, PNG_FORMAT_RGBA | PNG_FORMAT_FLAG_LINEAR, false, 50},
        {"to one pixel", 40, 40, PNG_FORMAT_RGB, false, 1},
        {"interlaced", 120, 60, PNG_FORMAT_RGBA, true, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<std::uint8_t> png = PatternPng(c.width, c.height, c.format, c.interlaced);
        std::string error;
        // A limit of 0 asks for the picture at its full size.
        const std::optional<PixelImage> whole = DecodeImage(png, 0, &error);
        ASSERT_TRUE(whole) << error;
        const PixelImage expected = FitImage(*whole, c.maxSide);
        const std::optional<PixelImage> scaled = DecodeImage(png, c.maxSide, &error);
        ASSERT_TRUE(scaled) << error;
        EXPECT_EQ(scaled->width, expected.width);
        EXPECT_EQ(scaled->height, expected.height);
        EXPECT_LE(std::max(scaled->width, scaled->height), c.maxSide);
        int differing = 0, worst = 0;
        // The size checks above don't stop the test, so the loop is bounded by both buffers and
        // can't run past the shorter one.
        for (std::size_t i = 0; i < expected.rgba.size() && i < scaled->rgba.size(); ++i) {
            const int d = std::abs(int(expected.rgba[i]) - int(scaled->rgba[i]));
            differing += d > 0;
            worst = std::max(worst, d);
        }
        // A sample may be off by one step out of 255, which leaves room for rounding; the count of
        // differing samples appears just in the failure message.
        EXPECT_LE(worst, 1) << differing << " samples differ";
    }
}

TEST(PixelImageTest, APngCutShortWhileItsRowsAreScaledFailsWithTheReason) {
    std::vector<std::uint8_t> png = PatternPng(300, 150, PNG_FORMAT_RGB);
    // Half the file still holds the header, which comes first in a PNG, so the size is known and
    // the data runs out later.
    png.resize(png.size() / 2);
    std::string error;
    EXPECT_FALSE(DecodeImage(png, 64, &error));
    // rfind from position 0 can match just at the start, so this tests for the prefix; the next
    // check wants some reason after it.
    EXPECT_EQ(error.rfind("PNG decoding failed: ", 0), 0u) << error;
    EXPECT_GT(error.size(), std::string("PNG decoding failed: ").size()) << error;
}

TEST(PixelImageTest, APngOverTheDecodeLimitIsRefusedFromItsHeader) {
    // One column over the limit: 8193 * 8192 is 67117056 pixels, 8192 more than allowed.
    const std::string bomb = test::HugePng(8193, 8192);
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(bomb.data()), bomb.size());
    std::string why;
    EXPECT_TRUE(IsOverDecodeLimit(bytes, &why));
    std::string error;
    EXPECT_FALSE(DecodeImage(bytes, 512, &error));
    EXPECT_EQ(error, "a PNG of 8193x8192 pixels is over the 8192x8192 (67 Mpx) that is decoded: not shown");
    // The check alone and the decoder must give the same wording.
    EXPECT_EQ(why, error);
    // The limit is inclusive: exactly 8192 × 8192 is still decoded.
    const std::string fits = test::HugePng(8192, 8192);
    // A view of the string's bytes, so `fits` must outlive it.
    const std::span<const std::uint8_t> fitting(reinterpret_cast<const std::uint8_t*>(fits.data()), fits.size());
    EXPECT_FALSE(IsOverDecodeLimit(fitting));
    const std::optional<PixelImage> image = DecodeImage(fitting, 512, &error);
    ASSERT_TRUE(image) << error;
    EXPECT_EQ(image->width, 512);
    EXPECT_EQ(image->height, 512);
}

}  // namespace
}  // namespace vr360
