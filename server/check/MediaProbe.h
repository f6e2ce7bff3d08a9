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

namespace vr360::server::check {

struct PhotoProbe {
    bool ok = false;
    int width = 0;   // as stored, before any scaling
    int height = 0;
    std::string error;  // why it does not decode
};

// Decodes `file` as the players do (JPEG or PNG), scaled to `maxSide` as they would.
PhotoProbe ProbePhoto(const std::filesystem::path& file, int maxSide);

// None when a video frame of `file` decodes; otherwise why not.
std::optional<std::string> ProbeMovie(const std::filesystem::path& file);

}  // namespace vr360::server::check
