#pragma once
// DecimalInt32: how the catalogue's number fields (a channel's id, disp_order) are read from
// their text: a 32-bit signed integer in decimal, the whole text and nothing else (digits with an
// optional leading "-", no "+", spaces, fraction or exponent, within the range of 32 bits).
//
// Threads: any; a pure function. Header-only, so that vr360-server uses the same rule without
// linking the service.

#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>
#include <system_error>

namespace vr360 {

// `text` as its number, or nullopt when it is none (empty included).
inline std::optional<std::int32_t> ParseDecimalInt32(std::string_view text) {
    if (text.empty()) return std::nullopt;
    std::int32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [last, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || last != end) return std::nullopt;
    return value;
}

}  // namespace vr360
