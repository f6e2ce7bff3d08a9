// A package's slideshow manifest on any text: read, ordered for the show, and every photo
// name joined to the package directory. Checks that the order numbers match the photos read,
// that the show holds exactly the entries its order rule gives, and that no name leaves the
// package.

#include <algorithm>
#include <cstdint>
#include <map>

#include "FuzzSupport.h"
#include "PathChecks.h"
#include "package/PackageFiles.h"
#include "package/SlideshowManifest.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vr360;
    fuzz::QuietLog();
    const std::string text = fuzz::Text(data, size);
    const SlideshowManifest manifest = ReadSlideshowManifest(text);
    FUZZ_CHECK(manifest.orderNumbers.size() == manifest.slideshowSet.size());
    if (manifest.bgmName) FUZZ_CHECK(manifest.hasMusicElement);

    // Every entry appears once for each entry sharing its number (see SlideshowSort); the input
    // is small, so the show stays small too.
    std::map<std::int32_t, std::size_t> counts;
    for (std::size_t i = 0; i < manifest.slideshowSet.size(); ++i) {
        FUZZ_CHECK(manifest.slideshowSet[i].OrderNumber() == manifest.orderNumbers[i]);
        ++counts[manifest.orderNumbers[i]];
    }
    std::size_t expected = 0;
    for (const auto& [number, count] : counts) expected += count * count;
    const auto show = SlideshowSort(manifest.orderNumbers, manifest.slideshowSet);
    FUZZ_CHECK(show.size() == expected);
    for (std::size_t i = 1; i < show.size(); ++i) FUZZ_CHECK(show[i - 1].OrderNumber() <= show[i].OrderNumber());

    const std::filesystem::path package = "/data/contents/pkg";
    for (const auto& image : manifest.slideshowSet) {
        fuzz::CheckInside(package, PackageFile(package.string(), image.FileName(), "photo"));
        fuzz::CheckInside(package, PackageFile(package.string(), image.JsonName(), "hotspots"));
    }
    fuzz::CheckInside(package, PackageFile(package.string(), manifest.bgmName, "music"));
    return 0;
}
