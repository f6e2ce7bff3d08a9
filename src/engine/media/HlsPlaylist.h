#pragma once
// HlsPlaylist: what the app reads of an HLS playlist (RFC 8216) itself: a master playlist's
// renditions (#EXT-X-STREAM-INF with BANDWIDTH and RESOLUTION, the next line its playlist),
// which one a device starts on, and a media playlist's segments. The player (libmpv) plays the
// media playlist it is given; the choice here keeps it to a rendition the device can draw.
//
// Plain functions; any thread.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vr360 {

struct HlsRendition {
    std::string uri;  // as written: relative to the master playlist, or absolute
    int width = 0, height = 0;  // 0: RESOLUTION not given
    long long bandwidth = 0;
};

// Whether a source (a URL or path) names an HLS playlist: its path ends in ".m3u8", any case.
inline bool IsHlsPlaylistSource(std::string_view source) {
    std::string_view path = source.substr(0, source.find_first_of("?#"));
    if (path.size() < 5) return false;
    path = path.substr(path.size() - 5);
    const char* want = ".m3u8";
    for (std::size_t i = 0; i < 5; ++i)
        if ((path[i] | (path[i] >= 'A' && path[i] <= 'Z' ? 0x20 : 0)) != want[i]) return false;
    return true;
}

// Whether `text` begins like a playlist ("#EXTM3U").
bool IsHlsPlaylist(std::string_view text);
// A master playlist's renditions in their order; empty for a media playlist.
std::vector<HlsRendition> ReadHlsRenditions(std::string_view text);
// A media playlist's segments (and its initialisation segment, #EXT-X-MAP's URI), as written.
std::vector<std::string> ReadHlsSegments(std::string_view text);

// The rendition to start on: the widest whose width is at most `maxWidth` (of equal widths the
// higher bandwidth); when none has a known width that fits, the narrowest of known width, else
// the first. None when there is none at all.
std::optional<std::size_t> ChooseHlsRendition(const std::vector<HlsRendition>& renditions, int maxWidth);

// `uri` as seen from the playlist at `base` (an absolute URL or path): an absolute URI as it
// is, "/x" on base's host, anything else beside the playlist (its query dropped).
std::string ResolveHlsUri(const std::string& base, const std::string& uri);

}  // namespace vr360
