#pragma once
// ImageFiles: encodes the demo's pictures: JPEG with TurboJPEG for photos and thumbnails, PNG
// with libpng (RGBA, for hotspot icons with transparent corners). No time stamps or other
// varying data go into the files, so the same pixels give the same bytes.
// Any thread; returns none (with `error`) when the encoder fails.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "server/demo/Raster.h"

namespace vr360::server::demo {

using Bytes = std::vector<std::uint8_t>;

std::optional<Bytes> EncodeJpeg(const Raster& raster, int quality, std::string& error);
// `rgba` holds width * height * 4 bytes, rows top to bottom.
std::optional<Bytes> EncodePng(const std::vector<std::uint8_t>& rgba, int width, int height, std::string& error);

}  // namespace vr360::server::demo
