/*
 * Turns the package limits and the free space of the target file system into the options that
 * steer the zip extractor. ExtractOptions starts from LimitOptions, which sets the fixed limits
 * and the name rule, and adds the disk figures only when FreeSpace gets an answer; otherwise those
 * two options keep their defaults.
 */
#include "catalogue/PackageRules.h"

#include <sys/statvfs.h>

#include "engine/storage/EntryNames.h"
#include "engine/storage/SafeName.h"

namespace vr360 {

std::optional<PackageRules::Space> PackageRules::FreeSpace(const std::filesystem::path& dir) {
    struct statvfs info;
    if (::statvfs(dir.c_str(), &info) != 0) return std::nullopt;
    Space space;
    // f_bavail counts units of f_frsize, so the product is bytes; widening first keeps it from
    // overflowing where the fields are 32 bits.
    space.freeBytes = static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
    if (info.f_frsize > 0) space.blockBytes = info.f_frsize;
    return space;
}

std::optional<std::string> PackageRules::CheckEntryName(std::string_view entryName, std::string_view packageFilename) {
    if (packageFilename.empty()) return std::nullopt;
    const std::string name = EntryNames::FoldCase(entryName);
    const std::string package = EntryNames::FoldCase(packageFilename);
    if (name.compare(0, package.size(), package) != 0) return std::nullopt;
    // With package "tour.zip", the entries "tour.zip" and "tour.zip/a.jpg" are refused, while
    // "tour.zip2" only shares the prefix and passes.
    if (name.size() == package.size() || name[package.size()] == '/') {
        return "it has the name of the package itself, " + SafeName::Quote(packageFilename);
    }
    return std::nullopt;
}

ZipExtractOptions PackageRules::LimitOptions(std::stop_token stop, std::string packageFilename) {
    ZipExtractOptions options;
    options.maxEntries = kMaxEntries;
    options.maxEntryBytes = kMaxEntryBytes;
    options.maxTotalBytes = kMaxTotalBytes;
    options.maxCompressionRatio = kMaxCompressionRatio;
    options.ratioFloorBytes = kRatioFloorBytes;
    if (!packageFilename.empty()) {
        // The rule owns its copy of the name, because it is called after this function has
        // returned.
        options.nameRule = [package = std::move(packageFilename)](std::string_view name) {
            return CheckEntryName(name, package);
        };
    }
    options.stop = std::move(stop);
    return options;
}

ZipExtractOptions PackageRules::ExtractOptions(const std::filesystem::path& dir, std::stop_token stop,
                                               std::string packageFilename) {
    ZipExtractOptions options = LimitOptions(std::move(stop), std::move(packageFilename));
    if (const std::optional<Space> space = FreeSpace(dir)) {
        // Compared before subtracting, since the unsigned difference would wrap: 10 MiB free gives
        // 6 MiB of room, 3 MiB gives 0.
        options.roomBytes = space->freeBytes > kFreeSpaceMarginBytes ? space->freeBytes - kFreeSpaceMarginBytes : 0;
        options.blockBytes = space->blockBytes;
    }
    return options;
}

}  // namespace vr360
