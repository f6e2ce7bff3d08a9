/*
 * Turns the text of an HLS playlist into renditions or segments and picks the one to play. Lines
 * cuts the text into trimmed, non-empty views; ReadHlsRenditions and ReadHlsSegments walk these
 * and take tag values out with Attribute. ChooseHlsRendition answers with an index into the
 * renditions, whose URI ResolveHlsUri then makes openable. The views point into the caller's text,
 * so whatever is returned to other files is copied into strings.
 */
#include "engine/media/HlsPlaylist.h"

#include <cstdlib>

namespace vr360 {
namespace {

std::string_view Trim(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    return line;
}

std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> lines;
    for (std::size_t at = 0; at <= text.size();) {
        // Without a further newline find gives npos, the largest size_t, so min picks the end of
        // the text; at then becomes size + 1 and the loop ends.
        const std::size_t end = std::min(text.find('\n', at), text.size());
        if (std::string_view line = Trim(text.substr(at, end - at)); !line.empty()) lines.push_back(line);
        at = end + 1;
    }
    return lines;
}

// The value of `name` in an attribute list (`A=1,B="x,y",C=2`), quotes removed.
std::string Attribute(std::string_view list, std::string_view name) {
    std::size_t at = 0;
    while (at < list.size()) {
        const std::size_t equals = list.find('=', at);
        if (equals == std::string_view::npos) break;
        const std::string_view key = Trim(list.substr(at, equals - at));
        std::size_t end = equals + 1;
        std::string value;
        // A quoted value may hold commas, so it runs to the closing quote; without one it takes
        // the rest of the list.
        if (end < list.size() && list[end] == '"') {
            const std::size_t close = list.find('"', end + 1);
            value = std::string(list.substr(end + 1, close == std::string_view::npos ? std::string_view::npos : close - end - 1));
            end = close == std::string_view::npos ? list.size() : close + 1;
        } else {
            const std::size_t comma = std::min(list.find(',', end), list.size());
            value = std::string(Trim(list.substr(end, comma - end)));
            end = comma;
        }
        // The whole key must match, so AVERAGE-BANDWIDTH is not taken for BANDWIDTH.
        if (key == name) return value;
        at = list.find(',', end);
        if (at == std::string_view::npos) break;
        ++at;
    }
    return {};
}

}  // namespace

bool IsHlsPlaylist(std::string_view text) {
    // A UTF-8 byte order mark may stand before the tag.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    return text.substr(0, 7) == "#EXTM3U";
}

std::vector<HlsRendition> ReadHlsRenditions(std::string_view text) {
    std::vector<HlsRendition> renditions;
    const std::vector<std::string_view> lines = Lines(text);
    constexpr std::string_view kTag = "#EXT-X-STREAM-INF:";
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].substr(0, kTag.size()) != kTag) continue;
        const std::string_view attributes = lines[i].substr(kTag.size());
        HlsRendition rendition;
        rendition.bandwidth = std::atoll(Attribute(attributes, "BANDWIDTH").c_str());
        const std::string resolution = Attribute(attributes, "RESOLUTION");
        // 1920x1080 splits into 1920 and 1080. Without an x both stay 0, which ChooseHlsRendition
        // passes over as an unknown width.
        if (const std::size_t x = resolution.find_first_of("xX"); x != std::string::npos) {
            rendition.width = std::atoi(resolution.substr(0, x).c_str());
            rendition.height = std::atoi(resolution.substr(x + 1).c_str());
        }
        // The rendition's playlist is the next line that is no tag.
        for (std::size_t k = i + 1; k < lines.size(); ++k) {
            // Reading the first character needs no length check, since Lines drops empty lines.
            if (lines[k][0] == '#') continue;
            rendition.uri = std::string(lines[k]);
            i = k;
            break;
        }
        if (!rendition.uri.empty()) renditions.push_back(std::move(rendition));
    }
    return renditions;
}

std::vector<std::string> ReadHlsSegments(std::string_view text) {
    std::vector<std::string> segments;
    constexpr std::string_view kMap = "#EXT-X-MAP:";
    for (const std::string_view line : Lines(text)) {
        if (line.substr(0, kMap.size()) == kMap) {
            if (std::string uri = Attribute(line.substr(kMap.size()), "URI"); !uri.empty()) segments.push_back(std::move(uri));
        } else if (line[0] != '#') {
            segments.emplace_back(line);
        }
    }
    return segments;
}

std::optional<std::size_t> ChooseHlsRendition(const std::vector<HlsRendition>& renditions, int maxWidth) {
    if (renditions.empty()) return std::nullopt;
    std::optional<std::size_t> fitting, narrowest;
    for (std::size_t i = 0; i < renditions.size(); ++i) {
        const HlsRendition& r = renditions[i];
        if (r.width <= 0) continue;
        // Kept in case nothing fits: widths 1920, 3840 and 7680 with a maxWidth of 4096 give 3840,
        // but with a maxWidth of 1280 they give 1920.
        if (!narrowest || r.width < renditions[*narrowest].width) narrowest = i;
        if (r.width > maxWidth) continue;
        if (!fitting || r.width > renditions[*fitting].width ||
            (r.width == renditions[*fitting].width && r.bandwidth > renditions[*fitting].bandwidth))
            fitting = i;
    }
    if (fitting) return fitting;
    if (narrowest) return narrowest;
    // No width is known at all; the list is not empty here, so index 0 exists.
    return 0;
}

std::string ResolveHlsUri(const std::string& base, const std::string& uri) {
    if (uri.find("://") != std::string::npos) return uri;
    // The query goes first, because a slash inside it would mislead the rfind below.
    const std::string path = base.substr(0, base.find('?'));
    if (!uri.empty() && uri[0] == '/') {
        const std::size_t scheme = path.find("://");
        if (scheme == std::string::npos) return uri;
        // Starts behind the three characters of "://" to find the slash that ends the host.
        const std::size_t host = path.find('/', scheme + 3);
        return path.substr(0, host == std::string::npos ? path.size() : host) + uri;
    }
    const std::size_t slash = path.rfind('/');
    // Keeps the slash: a/b/master.m3u8 and low.m3u8 give a/b/low.m3u8.
    return (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + uri;
}

}  // namespace vr360
