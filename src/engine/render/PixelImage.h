#pragma once
// PixelImage: RGBA pixels in memory (8 bits a channel, rows top first), and the codecs that turn
// files into images and back: JPEG through TurboJPEG, PNG through libpng.
//
// Decoding takes a limit on the longest side: a larger image is scaled down (keeping its aspect)
// so that it fits. JPEG is scaled while it is decoded where the codec can (down to 1/8), and a
// PNG a row at a time into its scaled picture (except interlaced, 16-bit and gamma-converted
// ones, decoded whole), so a 16384×8192 photo never needs its full size in memory. What the decoder would have to hold is
// read from the header first: more than kMaxDecodedPixels (a PNG over 8192×8192, which libpng
// decodes whole; a 30000×30000 one of a few megabytes would need 3.6 GB) is refused before any
// pixel is decoded. Decoders write straight into the image's uninitialised storage (PixelBuffer).
//
// Pure functions; any thread. Results are owned by the caller.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/render/PixelBuffer.h"

namespace vr360 {

struct PixelImage {
    int width = 0;
    int height = 0;
    PixelBuffer rgba;  // width * height * 4 bytes, top row first

    bool IsEmpty() const { return width <= 0 || height <= 0; }
    const std::uint8_t* Pixel(int x, int y) const { return &rgba[(static_cast<std::size_t>(y) * width + x) * 4]; }
};

enum class ImageFormat { Unknown, Jpeg, Png };
ImageFormat DetectImageFormat(std::span<const std::uint8_t> bytes);

// The most pixels a decoder holds at once (256 MiB of RGBA): 8192×8192.
inline constexpr long long kMaxDecodedPixels = 8192LL * 8192LL;

struct ImageSize {
    int width = 0;
    int height = 0;
};
// Width and height as the JPEG or PNG header gives them, decoding no pixel; none for bytes
// that are neither or whose header is broken.
std::optional<ImageSize> ReadImageSize(std::span<const std::uint8_t> bytes);
// Whether DecodeImage refuses `bytes` for their size alone (and the reason, in `why`).
bool IsOverDecodeLimit(std::span<const std::uint8_t> bytes, std::string* why = nullptr);

// Decodes JPEG or PNG bytes. Images whose longer side exceeds `maxSide` are scaled down to fit.
// Bytes that are no decodable image, and pictures over the decode limit, give none, with the
// reason in `error`.
std::optional<PixelImage> DecodeImage(std::span<const std::uint8_t> bytes, int maxSide, std::string* error = nullptr);

// Scales `image` down by area averaging so that both sides fit in `maxSide`; smaller images are
// returned unchanged.
PixelImage FitImage(PixelImage image, int maxSide);

// The mipmap levels below `image`, as GL counts them: each half the one above (odd sizes
// rounded down, never below 1), down to 1×1, each pixel the mean of the (up to) four beneath
// it. Made on a worker, they spare the main thread the GPU's own mipmap generation, which
// the software rasteriser does on the CPU while the frame waits.
std::vector<PixelImage> HalvedLevels(const PixelImage& image);

// PNG encoding; false (and a log line) when the file cannot be written.
std::vector<std::uint8_t> EncodePng(const PixelImage& image);
bool WritePngFile(const std::filesystem::path& path, const PixelImage& image);

}  // namespace vr360
