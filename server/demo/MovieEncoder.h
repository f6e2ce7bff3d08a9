#pragma once
// MovieEncoder: writes an H.264 MP4 with the libav libraries (libavcodec's libx264 encoder,
// libavformat's MP4 muxer, libswscale for colour conversion). Frames come from a painter that
// draws each one into 4:2:0 planes; the colours are BT.709, limited range, and tagged so.
//
// The file is the same bytes for the same frames: the encoder runs with a fixed number of
// threads (not one per core, which would change the bitstream from machine to machine) and
// libav's bit-exact flags keep version strings and times out of it. The index ("moov") goes
// at the front, so a player can start a stream over HTTP ranges before the whole file is in.
//
// With `metadata`, the file states its layout in its own metadata, as stereo and 360° cameras
// write it: MP4's st3d box (mono, top-bottom or side-by-side) and sv3d box (an equirectangular
// projection, a 180° one as the middle half of the whole's width).
//
// Any thread; blocks until the file is written. libav's own log is kept to errors.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/ContentLayout.h"
#include "server/demo/Raster.h"

namespace vr360::server::demo {

// A 4:2:0 picture; width and height even.
struct YuvImage {
    int width = 0, height = 0;
    std::vector<std::uint8_t> y, u, v;  // y: width*height; u, v: (width/2)*(height/2)
};

// The planes of the frame being painted (they belong to the encoder).
struct YuvFrame {
    int width = 0, height = 0;
    std::uint8_t* planes[3] = {nullptr, nullptr, nullptr};
    int strides[3] = {0, 0, 0};
};

struct YuvColour {
    std::uint8_t y, u, v;
};
YuvColour ToYuv(Rgb colour);

// Converts through libswscale; none (with `error`) when the sizes are odd or swscale fails.
std::optional<YuvImage> ToYuv420(const Raster& raster, std::string& error);

// Copies `image` into the frame's planes with its top left at (x0, y0), both even.
void BlitYuv(YuvFrame& frame, const YuvImage& image, int x0, int y0);

struct MovieSettings {
    int width = 3840;
    int height = 1920;
    int framesPerSecond = 30;
    int frameCount = 300;
};

using FramePainter = std::function<void(int frameIndex, YuvFrame& frame)>;
using FrameProgress = std::function<void(int framesDone)>;

bool EncodeMp4(const std::filesystem::path& file, const MovieSettings& settings, const FramePainter& paint,
               const FrameProgress& progress, std::string& error,
               const std::optional<ContentLayout>& metadata = std::nullopt);

}  // namespace vr360::server::demo
