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

#include <cstdint>
#include <optional>
#include <string_view>

#include "service/DecimalInt32.h"

namespace vr360 {

// The channel id `text` as the number the content list asks for, or nullopt when it is none.
inline std::optional<std::int32_t> ParseChannelId(std::string_view text) { return ParseDecimalInt32(text); }

}  // namespace vr360
