#pragma once
// PackageRules: the limits a content package must keep to be installed, in one place, on top of
// the zip extractor's own entry checks (safe names, no links, no encryption...).
//
// The limits are generous for real packages (a tour of hundreds of 4096 × 2048 photos, a movie
// of several gigabytes) and stop what no real package needs: a flood of entries, an entry or a
// whole that decompresses to more than any phone holds, and a compression ratio only a zip bomb
// reaches (photos, music and movies are compressed already and barely shrink; the text files
// that shrink far better are small, so the ratio counts only past a floor). The free space of
// the contents directory's file system, less a margin left for the rest of the app, is the room
// the extraction may take: checked against the declared sizes before anything is written, and
// against the bytes as written.
//
// Threads: any; ExtractOptions() asks the file system (statvfs) and so blocks briefly.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stop_token>

#include "engine/storage/ZipExtractor.h"

namespace vr360 {

struct PackageRules {
    static constexpr std::uint64_t kMaxEntries = 20'000;
    static constexpr std::uint64_t kMaxEntryBytes = 8ull << 30;   // 8 GiB
    static constexpr std::uint64_t kMaxTotalBytes = 32ull << 30;  // 32 GiB
    static constexpr double kMaxCompressionRatio = 100.0;
    static constexpr std::uint64_t kRatioFloorBytes = 4u << 20;   // 4 MiB
    // Left free on the disk after an extraction: room for the settings, thumbnails and records.
    static constexpr std::uint64_t kFreeSpaceMarginBytes = 4u << 20;

    // The space the file system of `dir` offers this process, and its block size; nullopt when
    // it cannot be asked.
    struct Space {
        std::uint64_t freeBytes = 0;
        std::uint64_t blockBytes = 4096;
    };
    static std::optional<Space> FreeSpace(const std::filesystem::path& dir);

    // The extractor's options for a package extracted into `dir`.
    static ZipExtractOptions ExtractOptions(const std::filesystem::path& dir, std::stop_token stop);
};

}  // namespace vr360
