// A tour photo's hotspot manifest on any text: read, and every file it names joined to the
// package directory. Checks that a complete read keeps one hotspot per element and that no
// name leaves the package.

#include <cstdint>

#include "FuzzSupport.h"
#include "PathChecks.h"
#include "engine/net/JsonReader.h"
#include "package/HotspotManifest.h"
#include "package/PackageFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vr360;
    fuzz::QuietLog();
    const std::string text = fuzz::Text(data, size);
    const HotspotManifest manifest = ReadHotspotManifest(text);
    if (manifest.Complete()) {
        std::string error;
        auto document = ParseJson(StripByteOrderMark(text), error);
        FUZZ_CHECK(document && document->is_array());
        FUZZ_CHECK(manifest.hotspots.size() == document->size());
    }
    const std::filesystem::path package = "/data/contents/pkg";
    for (const auto& hotspot : manifest.hotspots) {
        fuzz::CheckInside(package, PackageFile(package.string(), hotspot.HotspotFilename(), "hotspot"));
        fuzz::CheckInside(package, PackageFile(package.string(), hotspot.TransitionFilename(), "move"));
        fuzz::CheckInside(package, PackageFile(package.string(), hotspot.PopupImg(), "popup"));
        fuzz::CheckInside(package, PackageFile(package.string(), hotspot.Filename(), "photo"));
    }
    return 0;
}
