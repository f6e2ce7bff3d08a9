/*
 * Turns JPEG and PNG bytes into RGBA pictures that fit a requested side, builds the smaller mipmap
 * levels of a picture, and encodes one back to PNG. The leading bytes pick the codec. Both
 * decoders read the header and check the pixel count before reserving storage for pixels. JPEG
 * shrinks inside the codec first and by area averaging afterwards; a PNG larger than the side is
 * averaged row by row, or decoded whole and then averaged when its kind demands it. The row path
 * and the in-memory path use the same size rule and box boundaries, so they have to change
 * together.
 */
#include "engine/render/PixelImage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>

#include <png.h>
#include <turbojpeg.h>

#include "engine/Log.h"

namespace vr360 {
namespace {

void SetError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

std::string SizeText(long long width, long long height) { return std::to_string(width) + "x" + std::to_string(height); }

// The reason a picture of this size is not decoded, for a decoder that would hold `width` by
// `height` pixels; none when it may.
std::optional<std::string> OverLimit(const char* format, int width, int height, long long heldWidth, long long heldHeight) {
    // The product is taken in long long, since two int sides could overflow when multiplied.
    // Exactly 8192×8192 is still allowed.
    if (heldWidth * heldHeight <= kMaxDecodedPixels) return std::nullopt;
    return std::string("a ") + format + " of " + SizeText(width, height) + " pixels is over the " +
           SizeText(8192, 8192) + " (67 Mpx) that is decoded: not shown";
}

// The JPEG decoder's smallest scaling factor (1/8 in TurboJPEG).
tjscalingfactor SmallestJpegScale() {
    int count = 0;
    tjscalingfactor* factors = tjGetScalingFactors(&count);
    tjscalingfactor smallest{1, 1};
    // Without a list the factor stays 1/1, so the full size is what gets measured.
    for (int i = 0; factors && i < count; ++i) {
        if (static_cast<double>(factors[i].num) / factors[i].denom < static_cast<double>(smallest.num) / smallest.denom)
            smallest = factors[i];
    }
    return smallest;
}

// Measures a JPEG at the smallest size the decoder can produce: at 1/8, 16384×8192 counts as
// 2048×1024.
std::optional<std::string> JpegOverLimit(int width, int height) {
    const tjscalingfactor f = SmallestJpegScale();
    return OverLimit("JPEG", width, height, TJSCALED(width, f), TJSCALED(height, f));
}
std::optional<std::string> PngOverLimit(int width, int height) { return OverLimit("PNG", width, height, width, height); }

std::optional<PixelImage> DecodeJpeg(std::span<const std::uint8_t> bytes, int maxSide, std::string* error) {
    tjhandle handle = tjInitDecompress();
    if (!handle) {
        SetError(error, "cannot start the JPEG decoder");
        return std::nullopt;
    }
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    auto* data = const_cast<unsigned char*>(bytes.data());
    const auto size = static_cast<unsigned long>(bytes.size());
    if (tjDecompressHeader3(handle, data, size, &width, &height, &subsampling, &colorspace) != 0 || width <= 0 ||
        height <= 0) {
        SetError(error, std::string("bad JPEG header: ") + tjGetErrorStr2(handle));
        tjDestroy(handle);
        return std::nullopt;
    }
    // The largest scaling factor the decoder offers that fits; otherwise the smallest it has,
    // and area averaging does the rest.
    int count = 0;
    tjscalingfactor* factors = tjGetScalingFactors(&count);
    int bestWidth = width, bestHeight = height;
    if (std::max(width, height) > maxSide && factors) {
        double bestScale = 1e9;
        for (int i = 0; i < count; ++i) {
            const tjscalingfactor f = factors[i];
            const int w = TJSCALED(width, f), h = TJSCALED(height, f);
            const double scale = static_cast<double>(f.num) / f.denom;
            const bool fits = std::max(w, h) <= maxSide;
            const bool bestFits = std::max(bestWidth, bestHeight) <= maxSide;
            // A factor that fits beats one that does not; among fitting ones the larger wins,
            // among the others the smaller. For 16384×8192 and a maxSide of 4096, 1/4 gives
            // 4096×2048 and is kept. For a maxSide of 1000 even 1/8 leaves 2048×1024, which the
            // final FitImage brings to 1000×500.
            if ((fits && (!bestFits || scale > bestScale)) || (!fits && !bestFits && scale < bestScale)) {
                bestScale = scale;
                bestWidth = w;
                bestHeight = h;
            }
        }
    }
    // The scaled size is checked, because that is what the buffer below holds; the message still
    // names the full size.
    if (auto over = OverLimit("JPEG", width, height, bestWidth, bestHeight)) {
        SetError(error, *over);
        tjDestroy(handle);
        return std::nullopt;
    }
    PixelImage image;
    image.width = bestWidth;
    image.height = bestHeight;
    image.rgba.resize(static_cast<std::size_t>(bestWidth) * bestHeight * 4);
    // A nonzero result that is not fatal is a warning, and the pixels decoded so far are kept.
    // Pitch 0 means tightly packed rows, the layout that Pixel() and FitImage index.
    if (tjDecompress2(handle, data, size, image.rgba.data(), bestWidth, 0, bestHeight, TJPF_RGBA, TJFLAG_ACCURATEDCT) !=
            0 &&
        tjGetErrorCode(handle) == TJERR_FATAL) {
        SetError(error, std::string("JPEG decoding failed: ") + tjGetErrorStr2(handle));
        tjDestroy(handle);
        return std::nullopt;
    }
    tjDestroy(handle);
    return FitImage(std::move(image), maxSide);
}

// The size FitImage gives `width` by `height` for `maxSide`.
ImageSize FittedSize(int width, int height, int maxSide) {
    // A maxSide of zero or less means no limit here, and the size comes back as it is.
    if (maxSide <= 0 || std::max(width, height) <= maxSide) return {width, height};
    const double scale = static_cast<double>(maxSide) / std::max(width, height);
    // Rounding could take the short side of a very long picture to 0, so both sides are held at 1
    // or more: 10000×3 at maxSide 100 scales by 0.01, and 0.03 becomes 1.
    return {std::min(std::max(1, static_cast<int>(std::lround(width * scale))), maxSide),
            std::min(std::max(1, static_cast<int>(std::lround(height * scale))), maxSide)};
}

// A PNG larger than `maxSide` decoded a row at a time straight into its scaled picture, with the
// same area averaging as FitImage: only one row of the full picture is ever held. None (and no
// error, `whole` set) for a PNG that the whole decode treats otherwise: an interlaced one, whose
// passes need the whole picture, and one whose samples the whole decode converts (16 bits, or a
// gamma other than sRGB's); the caller decodes those whole.
struct PngReader {
    std::span<const std::uint8_t> bytes;
    // Offset of the next unread byte. It moves forward after a length check, so it stays at or
    // below bytes.size().
    std::size_t at = 0;
    char error[200] = {};
};
std::optional<PixelImage> DecodePngRows(std::span<const std::uint8_t> bytes, int maxSide, bool& whole,
                                        std::string* error) {
    whole = false;
    PngReader reader{bytes};
    png_structp png = png_create_read_struct(
        PNG_LIBPNG_VER_STRING, &reader,
        [](png_structp p, png_const_charp message) {
            // libpng requires an error handler that does not return, so this one saves the text in
            // the reader and jumps back to the setjmp below.
            auto* r = static_cast<PngReader*>(png_get_error_ptr(p));
            std::snprintf(r->error, sizeof r->error, "%s", message);
            png_longjmp(p, 1);
        },
        [](png_structp, png_const_charp) {});
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // A failed png_create_read_struct leaves info null as well, so this one test covers both
    // failures.
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        SetError(error, "cannot start the PNG decoder");
        return std::nullopt;
    }
    // On the heap, behind a pointer set before setjmp: what a longjmp back finds is the state
    // as it was last written, and it is freed on that path too.
    struct Rows {
        std::vector<png_byte> row;
        std::vector<std::uint64_t> sums;
        std::vector<int> column;
        PixelImage out;
    };
    const auto rows = std::make_unique<Rows>();
    std::vector<png_byte>& row = rows->row;
    std::vector<std::uint64_t>& sums = rows->sums;
    std::vector<int>& column = rows->column;
    PixelImage& out = rows->out;
    // Errors raised by the libpng calls further down land here, as do the png_error calls in the
    // read callback and at the row size check.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        SetError(error, std::string("PNG decoding failed: ") + reader.error);
        return std::nullopt;
    }
    png_set_read_fn(png, &reader, [](png_structp p, png_bytep data, png_size_t length) {
        auto* r = static_cast<PngReader*>(png_get_io_ptr(p));
        // Comparing with the bytes left avoids the overflow that adding length to the offset could
        // cause.
        if (r->bytes.size() - r->at < length) png_error(p, "the PNG is cut short");
        std::memcpy(data, r->bytes.data() + r->at, length);
        r->at += length;
    });
    png_read_info(png, info);
    double gamma = 0.0;
    // A file without a gAMA chunk counts as sRGB. The value is an encoding exponent, about 0.4545
    // for sRGB, so 0.45455 stays on the row path while 1.0 goes to the whole decode.
    const bool otherGamma = png_get_gAMA(png, info, &gamma) != 0 && std::abs(gamma - 1.0 / 2.2) > 0.01;
    if (png_get_interlace_type(png, info) != PNG_INTERLACE_NONE || png_get_bit_depth(png, info) > 8 || otherGamma) {
        whole = true;
        png_destroy_read_struct(&png, &info, nullptr);
        return std::nullopt;
    }
    const int width = static_cast<int>(png_get_image_width(png, info));
    const int height = static_cast<int>(png_get_image_height(png, info));
    // These transforms bring the remaining kinds of PNG to 8-bit RGBA: palettes and low-bit grey
    // are expanded, transparency becomes alpha, grey is copied to three channels, and 0xFF fills
    // alpha where there is none. png_read_update_info has to follow them, since the row size read
    // next depends on it.
    png_set_expand(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_read_update_info(png, info);
    // The loops below index four bytes per pixel without further checks, so any other layout has
    // to stop here.
    if (png_get_rowbytes(png, info) != static_cast<std::size_t>(width) * 4) png_error(png, "unexpected row layout");
    const ImageSize size = FittedSize(width, height, maxSide);
    out.width = size.width;
    out.height = size.height;
    out.rgba.resize(static_cast<std::size_t>(out.width) * out.height * 4);
    row.resize(png_get_rowbytes(png, info));
    sums.assign(static_cast<std::size_t>(out.width) * 4, 0);
    column.resize(static_cast<std::size_t>(width));
    // Maps source columns to output columns once, with the same boundaries as x0 and x1 below. For
    // width 5 and output width 2, columns 0 and 1 go to 0, and columns 2 to 4 go to 1. A mismatch
    // would divide the sums by the wrong pixel count.
    for (int x = 0, sx = 0; x < out.width; ++x) {
        const int x1 = std::max(sx + 1, static_cast<int>(static_cast<long long>(x + 1) * width / out.width));
        for (; sx < x1 && sx < width; ++sx) column[sx] = x;
    }
    int y = 0;
    int y0 = 0;
    // Output row y collects the source rows from y0 up to but not including y1. With height 5 and
    // output height 2, the first takes rows 0 and 1 and the second rows 2 to 4, so the last row
    // read completes the picture.
    int y1 = std::max(1, static_cast<int>(static_cast<long long>(height) / out.height));
    for (int sy = 0; sy < height; ++sy) {
        png_read_row(png, row.data(), nullptr);
        for (int sx = 0; sx < width; ++sx) {
            std::uint64_t* sum = &sums[static_cast<std::size_t>(column[sx]) * 4];
            for (int c = 0; c < 4; ++c) sum[c] += row[static_cast<std::size_t>(sx) * 4 + c];
        }
        if (sy + 1 < y1) continue;
        // The last source row of output row y: its pixels are the means.
        for (int x = 0; x < out.width; ++x) {
            const int x0 = static_cast<int>(static_cast<long long>(x) * width / out.width);
            const int x1 = std::max(x0 + 1, static_cast<int>(static_cast<long long>(x + 1) * width / out.width));
            // The number of source pixels in the box. Adding n / 2 before dividing rounds to
            // nearest: a sum of 10 over 4 pixels gives 12 / 4 = 3 rather than 2.
            const std::uint64_t n = static_cast<std::uint64_t>(y1 - y0) * (x1 - x0);
            std::uint8_t* dst = &out.rgba[(static_cast<std::size_t>(y) * out.width + x) * 4];
            for (int c = 0; c < 4; ++c) dst[c] = static_cast<std::uint8_t>((sums[static_cast<std::size_t>(x) * 4 + c] + n / 2) / n);
        }
        // The sums have to start from zero for the next output row, or this row's colours would
        // leak into it.
        std::fill(sums.begin(), sums.end(), 0);
        if (++y >= out.height) break;
        y0 = y1;
        y1 = std::max(y0 + 1, static_cast<int>(static_cast<long long>(y + 1) * height / out.height));
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return std::move(out);
}

std::optional<PixelImage> DecodePng(std::span<const std::uint8_t> bytes, int maxSide, std::string* error) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) {
        SetError(error, std::string("bad PNG: ") + png.message);
        return std::nullopt;
    }
    // The full size counts here, even for a picture that the row decoder would go on to shrink.
    if (auto over = PngOverLimit(static_cast<int>(png.width), static_cast<int>(png.height))) {
        SetError(error, *over);
        png_image_free(&png);
        return std::nullopt;
    }
    if (maxSide > 0 && std::max(png.width, png.height) > static_cast<png_uint_32>(maxSide)) {
        // DecodePngRows opens its own reader on the same bytes, so this one is released first. If
        // the picture is handed back through `whole`, the header is read again for the path below.
        png_image_free(&png);
        bool whole = false;
        std::optional<PixelImage> scaled = DecodePngRows(bytes, maxSide, whole, error);
        // Unless `whole` is set, the row decoder's answer is final: a picture, or none with the
        // reason already in `error`.
        if (!whole) return scaled;
        png_image_begin_read_from_memory(&png, bytes.data(), bytes.size());
    }
    // Set between begin and finish, this asks libpng to convert what the file holds to 8-bit RGBA.
    // PNG_IMAGE_SIZE below is computed from it, so it has to come first.
    png.format = PNG_FORMAT_RGBA;
    PixelImage image;
    image.width = static_cast<int>(png.width);
    image.height = static_cast<int>(png.height);
    image.rgba.resize(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, image.rgba.data(), 0, nullptr)) {
        SetError(error, std::string("PNG decoding failed: ") + png.message);
        png_image_free(&png);
        return std::nullopt;
    }
    return FitImage(std::move(image), maxSide);
}

}  // namespace

// Goes by the leading bytes alone and tests the length before reading them, so short or empty
// input gives Unknown.
ImageFormat DetectImageFormat(std::span<const std::uint8_t> bytes) {
    static constexpr std::uint8_t kPng[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (bytes.size() >= sizeof kPng && std::equal(std::begin(kPng), std::end(kPng), bytes.begin())) {
        return ImageFormat::Png;
    }
    if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) return ImageFormat::Jpeg;
    return ImageFormat::Unknown;
}

std::optional<ImageSize> ReadImageSize(std::span<const std::uint8_t> bytes) {
    switch (DetectImageFormat(bytes)) {
        case ImageFormat::Jpeg: {
            tjhandle handle = tjInitDecompress();
            if (!handle) return std::nullopt;
            int width = 0, height = 0, subsampling = 0, colorspace = 0;
            const bool ok = tjDecompressHeader3(handle, const_cast<unsigned char*>(bytes.data()),
                                                static_cast<unsigned long>(bytes.size()), &width, &height, &subsampling,
                                                &colorspace) == 0;
            // Released before the result is tested, so that the early return below does not leak
            // the handle.
            tjDestroy(handle);
            if (!ok || width <= 0 || height <= 0) return std::nullopt;
            return ImageSize{width, height};
        }
        case ImageFormat::Png: {
            png_image png;
            std::memset(&png, 0, sizeof png);
            png.version = PNG_IMAGE_VERSION;
            if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) return std::nullopt;
            const ImageSize size{static_cast<int>(png.width), static_cast<int>(png.height)};
            png_image_free(&png);
            return size;
        }
        case ImageFormat::Unknown: break;
    }
    return std::nullopt;
}

// Bytes whose size cannot be read give false, so false does not mean that they will decode. Having
// a size implies JPEG or PNG, which is why the second case needs no test of its own. `why` is
// written only when the answer is true.
bool IsOverDecodeLimit(std::span<const std::uint8_t> bytes, std::string* why) {
    const std::optional<ImageSize> size = ReadImageSize(bytes);
    if (!size) return false;
    const std::optional<std::string> over = DetectImageFormat(bytes) == ImageFormat::Jpeg
                                                ? JpegOverLimit(size->width, size->height)
                                                : PngOverLimit(size->width, size->height);
    if (over) SetError(why, *over);
    return over.has_value();
}

std::optional<PixelImage> DecodeImage(std::span<const std::uint8_t> bytes, int maxSide, std::string* error) {
    switch (DetectImageFormat(bytes)) {
        case ImageFormat::Jpeg: return DecodeJpeg(bytes, maxSide, error);
        case ImageFormat::Png: return DecodePng(bytes, maxSide, error);
        case ImageFormat::Unknown: break;
    }
    // The codecs report their own reasons; this one is for bytes with neither signature, and it
    // tells empty input apart.
    SetError(error, bytes.empty() ? "no bytes" : "neither JPEG nor PNG");
    return std::nullopt;
}

// Takes the image by value so that one that already fits passes through without being resampled.
PixelImage FitImage(PixelImage image, int maxSide) {
    if (maxSide <= 0 || std::max(image.width, image.height) <= maxSide) return image;
    const ImageSize size = FittedSize(image.width, image.height, maxSide);
    PixelImage out;
    out.width = size.width;
    out.height = size.height;
    out.rgba.resize(static_cast<std::size_t>(out.width) * out.height * 4);
    // Each output pixel averages the source pixels whose centres fall inside it.
    for (int y = 0; y < out.height; ++y) {
        const int y0 = static_cast<int>(static_cast<long long>(y) * image.height / out.height);
        // Neighbouring boxes share an edge, so no source row is skipped or counted twice, and max
        // keeps a box at least one row high. For 4×2 at maxSide 2 the output is 2×1, and each
        // pixel averages a 2×2 box.
        const int y1 = std::max(y0 + 1, static_cast<int>(static_cast<long long>(y + 1) * image.height / out.height));
        for (int x = 0; x < out.width; ++x) {
            const int x0 = static_cast<int>(static_cast<long long>(x) * image.width / out.width);
            const int x1 = std::max(x0 + 1, static_cast<int>(static_cast<long long>(x + 1) * image.width / out.width));
            unsigned sum[4] = {0, 0, 0, 0};
            for (int sy = y0; sy < y1; ++sy) {
                const std::uint8_t* row = image.Pixel(0, sy);
                for (int sx = x0; sx < x1; ++sx) {
                    for (int c = 0; c < 4; ++c) sum[c] += row[sx * 4 + c];
                }
            }
            const unsigned n = static_cast<unsigned>((y1 - y0) * (x1 - x0));
            std::uint8_t* dst = &out.rgba[(static_cast<std::size_t>(y) * out.width + x) * 4];
            for (int c = 0; c < 4; ++c) dst[c] = static_cast<std::uint8_t>((sum[c] + n / 2) / n);
        }
    }
    return out;
}

namespace {
// One level below `above`: each pixel the mean of the 2×2 beneath it (1×2 or 2×1 where a side of
// `above` is already 1, and the last row or column is left out where a side is odd, as GL's
// level sizes round down).
PixelImage HalveImage(const PixelImage& above) {
    PixelImage level;
    level.width = std::max(1, above.width / 2);
    level.height = std::max(1, above.height / 2);
    level.rgba.resize(static_cast<std::size_t>(level.width) * level.height * 4);
    // A side of 1 gives a step of 0, so the same row or column is read twice and the fixed
    // division by 4 is still the mean. From 10 and 13 in a 2×1 picture: (10 + 13 + 10 + 13 + 2) /
    // 4 = 12, which is 11.5 rounded.
    const int dx = above.width > 1 ? 1 : 0, dy = above.height > 1 ? 1 : 0;
    for (int y = 0; y < level.height; ++y) {
        const std::uint8_t* top = above.Pixel(0, y * (1 + dy));
        const std::uint8_t* bottom = above.Pixel(0, y * (1 + dy) + dy);
        std::uint8_t* out = &level.rgba[static_cast<std::size_t>(y) * level.width * 4];
        for (int x = 0; x < level.width; ++x) {
            // Byte offsets of the two source columns. From a width of 5, output column 1 reads
            // columns 2 and 3, and column 4 is the one left out.
            const int left = x * (1 + dx) * 4, right = left + dx * 4;
            for (int c = 0; c < 4; ++c) {
                const unsigned sum = top[left + c] + top[right + c] + bottom[left + c] + bottom[right + c];
                out[x * 4 + c] = static_cast<std::uint8_t>((sum + 2) / 4);
            }
        }
    }
    return level;
}
}  // namespace

std::vector<PixelImage> HalvedLevels(const PixelImage& image) {
    std::vector<PixelImage> levels;
    if (image.IsEmpty()) return levels;
    // w and h are the size of the picture being halved, not of the new level. 5×2 yields 2×1 and
    // then 1×1; a 1×1 image yields no levels.
    for (int w = image.width, h = image.height; w > 1 || h > 1; w = std::max(1, w / 2), h = std::max(1, h / 2)) {
        // HalveImage returns a finished picture before push_back can move the vector's storage, so
        // the reference to back() stays valid while it is read.
        levels.push_back(HalveImage(levels.empty() ? image : levels.back()));
    }
    return levels;
}

// Runs the writer twice: without a buffer it reports the size, then it fills a buffer of that
// size. The row stride of 0 tells libpng that the pixels are packed. An empty result means
// failure.
std::vector<std::uint8_t> EncodePng(const PixelImage& image) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&png, nullptr, &size, 0, image.rgba.data(), 0, nullptr)) return {};
    std::vector<std::uint8_t> bytes(size);
    if (!png_image_write_to_memory(&png, bytes.data(), &size, 0, image.rgba.data(), 0, nullptr)) return {};
    // The second call stores the length it wrote in size, so the vector is cut to match.
    bytes.resize(size);
    return bytes;
}

bool WritePngFile(const std::filesystem::path& path, const PixelImage& image) {
    const std::vector<std::uint8_t> bytes = EncodePng(image);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // EncodePng reports failure by an empty vector, which is handled together with a file that did
    // not open.
    if (bytes.empty() || !out) {
        Log::Info("cannot write PNG " + path.string());
        return false;
    }
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        Log::Info("cannot write PNG " + path.string());
        return false;
    }
    return true;
}

}  // namespace vr360
