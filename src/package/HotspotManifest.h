#pragma once
// HotspotManifest: reads the hotspot manifest of one tour photo: a JSON array of hotspot
// objects, each with "hotspotFileName", "hotspot_ath", "hotspot_atv" and "hotspot_depth"
// (numbers written with a decimal point), and "trigger_events" → "onClick" → action objects
// with "action" and "params". A "pagemove" parameter names the photo to move to
// ("transitionFileName"), a "popup" one an image and its angles. The last action and
// parameters read win.
//
// Reading stops at the first fault; `error` then names it and the caller places no hotspot.
//
// A photo shows at most kMaxShownHotspots hotspots, the first ones of its manifest: thousands
// of objects with their colliders would make every frame and every tap crawl.
//
// Threads: any; pure functions.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "package/HotspotDto.h"

namespace vr360 {

inline constexpr std::size_t kMaxShownHotspots = 1024;

struct HotspotManifest {
    std::vector<HotspotDto> hotspots;  // in manifest order, up to a fault
    std::string error;                 // empty when the whole manifest was read
    bool Complete() const { return error.empty(); }
};

// `text` may start with a UTF-8 byte-order mark.
HotspotManifest ReadHotspotManifest(std::string_view text);

}  // namespace vr360
