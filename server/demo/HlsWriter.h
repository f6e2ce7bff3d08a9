#pragma once
// HlsWriter: an HLS stream of movies already encoded (MovieEncoder's MP4s), one rendition each:
// DIR/master.m3u8 lists them (bandwidth, resolution) widest first, and DIR/vN/ holds rendition
// N's playlist "index.m3u8" and its MPEG-TS segments "segK.ts", remuxed by libavformat's HLS
// muxer without encoding again. Segments start on the movies' key frames (one a second).
//
// Any thread; blocks until the files are written. libav's own log is kept to errors.

#include <filesystem>
#include <string>
#include <vector>

namespace vr360::server::demo {

struct HlsSource {
    std::filesystem::path mp4;
    int width = 0, height = 0;
};

bool WriteHls(const std::filesystem::path& dir, const std::vector<HlsSource>& renditions, int segmentSeconds, std::string& error);

}  // namespace vr360::server::demo
