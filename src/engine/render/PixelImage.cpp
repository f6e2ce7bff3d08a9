#include "engine/render/PixelImage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>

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
    if (heldWidth * heldHeight <= kMaxDecodedPixels) return std::nullopt;
    return std::string("a ") + format + " of " + SizeText(width, height) + " pixels is over the " +
           SizeText(8192, 8192) + " (67 Mpx) that is decoded: not shown";
}

// The JPEG decoder's smallest scaling factor (1/8 in TurboJPEG).
tjscalingfactor SmallestJpegScale() {
    int count = 0;
    tjscalingfactor* factors = tjGetScalingFactors(&count);
    tjscalingfactor smallest{1, 1};
    for (int i = 0; factors && i < count; ++i) {
        if (static_cast<double>(factors[i].num) / factors[i].denom < static_cast<double>(smallest.num) / smallest.denom)
            smallest = factors[i];
    }
    return smallest;
}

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
            if ((fits && (!bestFits || scale > bestScale)) || (!fits && !bestFits && scale < bestScale)) {
                bestScale = scale;
                bestWidth = w;
                bestHeight = h;
            }
        }
    }
    if (auto over = OverLimit("JPEG", width, height, bestWidth, bestHeight)) {
        SetError(error, *over);
        tjDestroy(handle);
        return std::nullopt;
    }
    PixelImage image;
    image.width = bestWidth;
    image.height = bestHeight;
    image.rgba.resize(static_cast<std::size_t>(bestWidth) * bestHeight * 4);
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

std::optional<PixelImage> DecodePng(std::span<const std::uint8_t> bytes, int maxSide, std::string* error) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) {
        SetError(error, std::string("bad PNG: ") + png.message);
        return std::nullopt;
    }
    if (auto over = PngOverLimit(static_cast<int>(png.width), static_cast<int>(png.height))) {
        SetError(error, *over);
        png_image_free(&png);
        return std::nullopt;
    }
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
    SetError(error, bytes.empty() ? "no bytes" : "neither JPEG nor PNG");
    return std::nullopt;
}

PixelImage FitImage(PixelImage image, int maxSide) {
    if (maxSide <= 0 || std::max(image.width, image.height) <= maxSide) return image;
    const double scale = static_cast<double>(maxSide) / std::max(image.width, image.height);
    const int width = std::max(1, static_cast<int>(std::lround(image.width * scale)));
    const int height = std::max(1, static_cast<int>(std::lround(image.height * scale)));
    PixelImage out;
    out.width = std::min(width, maxSide);
    out.height = std::min(height, maxSide);
    out.rgba.resize(static_cast<std::size_t>(out.width) * out.height * 4);
    // Each output pixel averages the source pixels whose centres fall inside it.
    for (int y = 0; y < out.height; ++y) {
        const int y0 = static_cast<int>(static_cast<long long>(y) * image.height / out.height);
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
    const int dx = above.width > 1 ? 1 : 0, dy = above.height > 1 ? 1 : 0;
    for (int y = 0; y < level.height; ++y) {
        const std::uint8_t* top = above.Pixel(0, y * (1 + dy));
        const std::uint8_t* bottom = above.Pixel(0, y * (1 + dy) + dy);
        std::uint8_t* out = &level.rgba[static_cast<std::size_t>(y) * level.width * 4];
        for (int x = 0; x < level.width; ++x) {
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
    for (int w = image.width, h = image.height; w > 1 || h > 1; w = std::max(1, w / 2), h = std::max(1, h / 2)) {
        levels.push_back(HalveImage(levels.empty() ? image : levels.back()));
    }
    return levels;
}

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
    bytes.resize(size);
    return bytes;
}

bool WritePngFile(const std::filesystem::path& path, const PixelImage& image) {
    const std::vector<std::uint8_t> bytes = EncodePng(image);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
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
