#pragma once
// DispOrder: how a channel's or a content's disp_order is read: a 32-bit signed decimal integer,
// the whole text (DecimalInt32.h); a record whose disp_order is missing or no such number sorts
// after the others. The service sorts its lists by it, and vr360-server's check warns of a
// disp_order that is none.
//
// Threads: any; a pure function. Header-only, so that vr360-server uses the same rule without
// linking the service.

#include <cstdint>
#include <optional>
#include <string_view>

#include "service/DecimalInt32.h"

namespace vr360 {

// The disp_order `text` as its number, or nullopt when it is none (empty included).
inline std::optional<std::int32_t> ParseDispOrder(std::string_view text) { return ParseDecimalInt32(text); }

}  // namespace vr360
