/*
 * Turns the text of a slideshow manifest into photo records and then into the order in which they
 * are shown. ReadSlideshowManifest fills one result as it walks the array and hands each photo
 * object to ReadPhoto, so a fault leaves the entries before it in place. SlideshowSort works on
 * the two lists this yields, the numbers and the entries, and keeps no state of its own.
 */
#include "package/SlideshowManifest.h"

#include <algorithm>

#include "package/ManifestValues.h"
#include "package/PackageFiles.h"

namespace vr360 {

namespace {

// Reads one photo object into `out`; false (with `error`) on a fault.
bool ReadPhoto(const nlohmann::json& photo, ImageDto& out, std::string& error) {
    if (!photo.is_object()) {
        error = "a photo entry is not an object";
        return false;
    }
    std::optional<std::string> text;
    if (!ReadOptionalString(photo, "fileName", text, error)) return false;
    out.FileName(text);
    auto order = photo.find("orderNumber");
    if (order == photo.end() || !order->is_number_integer()) {
        error = "\"orderNumber\" is missing or not an integer";
        return false;
    }
    // The low 32 bits of the 64-bit value, as a signed number.
    const auto raw = order->is_number_unsigned() ? order->get<std::uint64_t>()
                                                 : static_cast<std::uint64_t>(order->get<std::int64_t>());
    // A number outside 32 bits wraps and is not a fault: 4294967297 becomes 1 and 4294967295
    // becomes -1.
    out.OrderNumber(static_cast<std::int32_t>(static_cast<std::uint32_t>(raw)));
    if (!ReadOptionalString(photo, "photoTitle", text, error)) return false;
    out.PhotoTitle(text);
    if (!ReadOptionalString(photo, "jsonName", text, error)) return false;
    out.JsonName(text);
    return true;
}

}  // namespace

SlideshowManifest ReadSlideshowManifest(std::string_view text) {
    SlideshowManifest manifest;
    std::string error;
    std::optional<nlohmann::json> doc = ReadTopLevelArray(text, error);
    if (!doc) {
        manifest.error = error;
        return manifest;
    }
    // An empty array skips the loop and counts as a complete manifest with no photos.
    for (std::size_t k = 0; k < doc->size(); ++k) {
        const nlohmann::json& element = (*doc)[k];
        if (k == 0) {
            auto img = element.is_object() ? element.find("img") : element.end();
            if (!element.is_object() || img == element.end() || !img->is_array()) {
                manifest.error = "element 0 has no \"img\" array";
                return manifest;
            }
            for (const nlohmann::json& photo : *img) {
                ImageDto entry;
                if (!ReadPhoto(photo, entry, manifest.error)) return manifest;
                // Both lists grow together, so they stay the same length; a photo that fails to
                // read joins neither. The number is taken before the entry is moved away.
                manifest.orderNumbers.push_back(entry.OrderNumber());
                manifest.slideshowSet.push_back(std::move(entry));
            }
            continue;
        }
        if (!element.is_object()) {
            manifest.error = "element " + std::to_string(k) + " is not an object";
            return manifest;
        }
        std::optional<std::string> music;
        if (!ReadOptionalString(element, "musicName", music, manifest.error)) return manifest;
        manifest.hasMusicElement = true;
        // The assignment is made even when `music` holds nothing, which clears a name taken from
        // an earlier element.
        manifest.bgmName = music;
    }
    return manifest;
}

std::vector<ImageDto> SlideshowSort(std::vector<std::int32_t> orderNumbers, const std::vector<ImageDto>& slideshowSet) {
    std::sort(orderNumbers.begin(), orderNumbers.end());
    // The entries of each number in manifest order, found once, so that a long manifest is not
    // walked once for every number.
    std::vector<std::pair<std::int32_t, std::size_t>> byNumber;
    byNumber.reserve(slideshowSet.size());
    for (std::size_t i = 0; i < slideshowSet.size(); ++i) byNumber.emplace_back(slideshowSet[i].OrderNumber(), i);
    // Only the numbers are compared, so it is the stable sort that keeps entries of equal number
    // in manifest order.
    std::stable_sort(byNumber.begin(), byNumber.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<ImageDto> sorted;
    for (std::int32_t n : orderNumbers) {
        // The 0 only fills the pair, as the comparison ignores it. For entries A(2), B(1), C(2)
        // the numbers run 1, 2, 2 and the show is B, A, C, A, C.
        auto [first, last] = std::equal_range(byNumber.begin(), byNumber.end(), std::pair<std::int32_t, std::size_t>(n, 0),
                                              [](const auto& a, const auto& b) { return a.first < b.first; });
        for (auto it = first; it != last; ++it) {
            // Tested before each push, so the result never exceeds the limit; 256 entries sharing
            // one number reach it exactly, as 256 * 256 is 65536.
            if (sorted.size() == kMaxShowLength) return sorted;
            sorted.push_back(slideshowSet[it->second]);
        }
    }
    return sorted;
}

}  // namespace vr360
