#pragma once
// HotspotIcon: the picture of a tour hotspot: a disc in the target place's colour with a white
// ring and a white arrow pointing forward, on transparent corners (RGBA, rows top to bottom).
// Plain function; any thread.

#include <cstdint>
#include <vector>

#include "server/demo/Raster.h"

namespace vr360::server::demo {

std::vector<std::uint8_t> PaintHotspotIconRgba(int size, Rgb colour);

}  // namespace vr360::server::demo
