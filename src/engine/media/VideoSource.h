#pragma once
// VideoSource: which sources the video player may open, and what it hands to libmpv for them.
//
// Accepted: "http://" and "https://" URLs (streams; the demuxer may then reach the network
// only), and "file://" followed by an absolute path (the path is taken as written; the demuxer
// may then read local files only). With a file root, a file must lie inside it once "." and
// ".." are resolved and symbolic links followed, so a source cannot name a file elsewhere on
// the device. Everything else is refused with the reason.
//
// Threads: any; pure functions.

#include <filesystem>
#include <string>

namespace vr360 {

struct VideoSourceCheck {
    bool accepted = false;
    bool stream = false;
    std::string target;     // what libmpv opens: the URL, or the file's path
    std::string protocols;  // the FFmpeg protocols the demuxer may open for it
    std::string error;      // why it was refused
    std::string shown;      // the source as logs may show it (see LoggableSource)
};

// `url` without what may be a credential: the user information before the host and the query
// (a signed CDN link carries its token there).
std::string LoggableSource(const std::string& url);

VideoSourceCheck CheckVideoSource(const std::string& url, const std::filesystem::path& fileRoot);

}  // namespace vr360
