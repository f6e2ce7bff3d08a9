#pragma once
// SlideshowManifest: reads a package's "Slideshow.json" and orders its photos for the show.
//
// The text is one JSON array. Element 0 holds the photos under "img" (objects with "fileName",
// "orderNumber" written as an integer, optional "photoTitle" and "jsonName"); every later
// element names the background music under "musicName", the last one read winning. A number
// token with a "." is floating point, any other an integer, so "orderNumber": 2.0 breaks the
// format.
//
// Reading stops at the first fault: what was read up to it stays in the result, and `error`
// names the fault. A caller that meets an error skips ordering and showing.
//
// Threads: any; pure functions.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "package/ImageDto.h"

namespace vr360 {

struct SlideshowManifest {
    std::vector<ImageDto> slideshowSet;        // manifest order
    std::vector<std::int32_t> orderNumbers;    // one per entry, manifest order
    bool hasMusicElement = false;              // an element after the first was read
    std::optional<std::string> bgmName;        // "musicName" of the last such element
    std::string error;                         // empty when the whole manifest was read
    bool Complete() const { return error.empty(); }
};

// `text` may start with a UTF-8 byte-order mark.
SlideshowManifest ReadSlideshowManifest(std::string_view text);

// Show order: for each order number in ascending order (repeats included), every entry with
// that number in manifest order. Two entries sharing a number therefore appear twice each
// (A, B, A, B), as packages made for this player expect. n entries of one number so give n * n
// photos; the show stops at kMaxShowLength, and its repeats share the texts of the entries they
// repeat (ImageDto), so that a manifest of thousands of such entries, or of long texts, cannot
// take the memory of the device.
inline constexpr std::size_t kMaxShowLength = 65536;
std::vector<ImageDto> SlideshowSort(std::vector<std::int32_t> orderNumbers, const std::vector<ImageDto>& slideshowSet);

}  // namespace vr360
