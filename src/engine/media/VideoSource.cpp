/*
 * Decides from its text whether a source may be opened, and derives the string and the FFmpeg
 * protocol list that go with it. CheckVideoSource runs its tests in order and returns at the first
 * refusal, with the shortened form from LoggableSource already filled in, so a refused source can
 * still be named. File paths are resolved on disk before they are compared with the root.
 */
#include "engine/media/VideoSource.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace vr360 {
namespace {

constexpr std::string_view kFileScheme = "file://";

bool StartsWithNoCase(const std::string& text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(),
                      [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b)); });
}

// Compares whole components, not text: with the root /data/dl, /data/dl/a.mp4 is inside while
// /data/dl2/a.mp4 fails at dl2. The root itself does not count as inside. Both paths must already
// be resolved, because ".." has no meaning here.
bool IsInside(const std::filesystem::path& path, const std::filesystem::path& root) {
    auto p = path.begin();
    for (auto r = root.begin(); r != root.end(); ++r, ++p) {
        if (r->empty() && std::next(r) == root.end()) break;  // a trailing separator
        if (p == path.end() || *p != *r) return false;
    }
    return p != path.end();
}

}  // namespace

std::string LoggableSource(const std::string& url) {
    std::string shown = url;
    if (const auto query = shown.find_first_of("?#"); query != std::string::npos) shown.erase(query);
    if (const auto scheme = shown.find("://"); scheme != std::string::npos) {
        const auto hostStart = scheme + 3;
        const auto pathStart = shown.find('/', hostStart);
        // The search ends at the first slash after the host, so "u:p@h/a@b" after the scheme
        // becomes "h/a@b".
        const auto at = shown.rfind('@', pathStart == std::string::npos ? std::string::npos : pathStart);
        if (at != std::string::npos && at >= hostStart && (pathStart == std::string::npos || at < pathStart)) {
            shown.erase(hostStart, at + 1 - hostStart);
        }
    }
    return shown;
}

VideoSourceCheck CheckVideoSource(const std::string& url, const std::filesystem::path& fileRoot) {
    VideoSourceCheck check;
    check.shown = LoggableSource(url);
    if (url.empty()) {
        check.error = "no source";
        return check;
    }
    // The explicit length keeps the leading NUL in the set; without it the view would be empty.
    if (url.find_first_of(std::string_view("\0\r\n", 3)) != std::string::npos) {
        check.error = "the source holds control characters";
        return check;
    }
    if (StartsWithNoCase(url, "http://") || StartsWithNoCase(url, "https://")) {
        check.accepted = true;
        check.stream = true;
        // FFmpeg knows its protocols by lower-case names.
        const std::size_t schemeEnd = url.find("://");
        check.target = url;
        std::transform(check.target.begin(), check.target.begin() + static_cast<std::ptrdiff_t>(schemeEnd), check.target.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        check.protocols = "http,https,tls,tcp,crypto,httpproxy";
        return check;
    }
    if (!url.starts_with(kFileScheme)) {
        check.error = "only http, https and file:// sources can be played";
        return check;
    }
    const std::filesystem::path path(url.substr(kFileScheme.size()));
    if (!path.is_absolute()) {
        check.error = "a file:// source needs an absolute path";
        return check;
    }
    std::error_code error;
    // Tolerates a missing file: the part that exists is resolved and the rest normalised.
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(path, error);
    if (error) {
        check.error = "cannot resolve " + path.string();
        return check;
    }
    if (!fileRoot.empty()) {
        const std::filesystem::path root = std::filesystem::weakly_canonical(fileRoot, error);
        if (error || !IsInside(resolved, root)) {
            check.error = "the file is outside the player's directory";
            return check;
        }
    }
    check.accepted = true;
    check.target = resolved.string();
    check.protocols = "file,crypto";
    return check;
}

}  // namespace vr360
