#pragma once
// MediaProbe: whether the app can show a photo or play a movie file, asked of the same
// libraries it uses. Photos go through the app's own image decoder (engine/render/PixelImage),
// with the size read from the header first; movies are opened and one video frame is decoded
// with libavformat and libavcodec, the FFmpeg libraries the app's player (libmpv) decodes with.
//
// Threads: any; the functions read only the given file. libav's own log is silenced on first
// use (its lines would break the one-line-per-finding output).

#include <filesystem>
#include <optional>
#include <string>

#include "engine/media/MovieSphereMetadata.h"

namespace vr360::server::check {

struct PhotoProbe {
    bool ok = false;
    int width = 0;   // as stored, before any scaling
    int height = 0;
    std::string error;  // why it does not decode
};

// Decodes `file` as the players do (JPEG or PNG), scaled to `maxSide` as they would.
PhotoProbe ProbePhoto(const std::filesystem::path& file, int maxSide);

struct FrameSize {
    int width = 0, height = 0;
};

// None when a video frame of `file` decodes; otherwise why not. `size` and `metadata`, when
// given, get the video stream's frame size and its own stereo and spherical metadata once the
// stream is found (left as they were otherwise).
std::optional<std::string> ProbeMovie(const std::filesystem::path& file, FrameSize* size = nullptr,
                                      MovieSphereMetadata* metadata = nullptr);

}  // namespace vr360::server::check
