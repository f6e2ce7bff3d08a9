#pragma once
// DispOrder: how a channel's or a content's disp_order is read. It is a 32-bit signed integer in
// decimal, the whole text and nothing else (digits with an optional leading "-", no "+", spaces,
// fraction or exponent); a record whose disp_order is missing or no such number sorts after the
// others. The service sorts its lists by it, and vr360-server's check warns of a disp_order that
// is none.
//
// Threads: any; a pure function. Header-only, so that vr360-server uses the same rule without
// linking the service.

#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>
#include <system_error>

namespace vr360 {

// The disp_order `text` as its number, or nullopt when it is none (empty included).
inline std::optional<std::int32_t> ParseDispOrder(std::string_view text) {
    if (text.empty()) return std::nullopt;
    std::int32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [last, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || last != end) return std::nullopt;
    return value;
}

}  // namespace vr360
