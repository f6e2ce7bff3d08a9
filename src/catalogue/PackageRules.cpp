#include "catalogue/PackageRules.h"

#include <sys/statvfs.h>

namespace vr360 {

std::optional<PackageRules::Space> PackageRules::FreeSpace(const std::filesystem::path& dir) {
    struct statvfs info;
    if (::statvfs(dir.c_str(), &info) != 0) return std::nullopt;
    Space space;
    space.freeBytes = static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
    if (info.f_frsize > 0) space.blockBytes = info.f_frsize;
    return space;
}

ZipExtractOptions PackageRules::ExtractOptions(const std::filesystem::path& dir, std::stop_token stop) {
    ZipExtractOptions options;
    options.maxEntries = kMaxEntries;
    options.maxEntryBytes = kMaxEntryBytes;
    options.maxTotalBytes = kMaxTotalBytes;
    options.maxCompressionRatio = kMaxCompressionRatio;
    options.ratioFloorBytes = kRatioFloorBytes;
    if (const std::optional<Space> space = FreeSpace(dir)) {
        options.roomBytes = space->freeBytes > kFreeSpaceMarginBytes ? space->freeBytes - kFreeSpaceMarginBytes : 0;
        options.blockBytes = space->blockBytes;
    }
    options.stop = std::move(stop);
    return options;
}

}  // namespace vr360
