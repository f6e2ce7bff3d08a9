#pragma once
// CatalogueMediaTypes: the media type of each kind of file a catalogue serves, by its file name
// extension, in one table for vr360-server's own replies and the nginx configuration it writes.
// HLS streams are a playlist (.m3u8) with MPEG-TS (.ts) or fragmented MP4 (.m4s, with an .mp4
// initialisation segment) segments, and AAC audio (.aac) renditions.
//
// Plain values; any thread.

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

namespace vr360::server {

struct CatalogueMediaType {
    std::string_view extensions;  // without dots, separated by spaces
    std::string_view type;
};

inline constexpr std::array<CatalogueMediaType, 10> kCatalogueMediaTypes{{
    {"jpg jpeg", "image/jpeg"},
    {"png", "image/png"},
    {"mp4", "video/mp4"},
    {"mp3", "audio/mpeg"},
    {"json", "application/json"},
    {"zip", "application/zip"},
    {"m3u8", "application/vnd.apple.mpegurl"},
    {"ts", "video/mp2t"},
    {"m4s", "video/iso.segment"},
    {"aac", "audio/aac"},
}};

// The row's extensions one by one.
inline std::vector<std::string_view> ExtensionsOf(const CatalogueMediaType& row) {
    std::vector<std::string_view> out;
    for (std::size_t at = 0; at < row.extensions.size();) {
        const std::size_t end = std::min(row.extensions.find(' ', at), row.extensions.size());
        out.push_back(row.extensions.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

// The type of a lower-case extension (without its dot); empty when the table has none.
inline std::string_view MediaTypeOfExtension(std::string_view extension) {
    for (const CatalogueMediaType& row : kCatalogueMediaTypes)
        for (std::string_view known : ExtensionsOf(row))
            if (known == extension) return row.type;
    return {};
}

}  // namespace vr360::server
