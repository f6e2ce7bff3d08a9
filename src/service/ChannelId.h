#pragma once
// ChannelId: what a channel's id must be for the content list to ask for its contents. The
// request ("contents?channel_id={0}") carries the id as a 32-bit integer, so the id's text must
// be one in decimal, the whole text and nothing else: digits with an optional leading "-", no
// "+", spaces, fraction or exponent, and within the range of 32 bits. A channel whose id is no
// such number cannot be opened (the content list logs it and asks for nothing); the library
// commands pass it over, and vr360-server's check reports it.
//
// Threads: any; a pure function. Header-only, so that vr360-server uses the same rule without
// linking the service.

#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>
#include <system_error>

namespace vr360 {

// The channel id `text` as the number the content list asks for, or nullopt when it is none.
inline std::optional<std::int32_t> ParseChannelId(std::string_view text) {
    if (text.empty()) return std::nullopt;
    std::int32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [last, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || last != end) return std::nullopt;
    return value;
}

}  // namespace vr360
