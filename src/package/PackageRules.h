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
// One rule is about names: the package file stays in the directory it is extracted in, so no
// entry may have the package's own file name, nor lie below a directory of that name (it would
// replace the package, or collide with it, as it is written). Names are compared once case is
// folded, as the extractor compares two entries: on a file system that ignores case they meet.
//
// A movie package is stored as it comes, so nothing but its bytes tells a movie from what a
// network sends in its place with a 200 status: a captive portal's sign-in page, a JSON error of
// the file host, an empty body. CheckMovieStart() accepts only bytes that begin like a container
// the player opens: ISO BMFF (MP4, MOV, M4V, 3GP: a box of a known type at offset 4), Matroska and
// WebM (the EBML magic), MPEG transport streams (the sync byte every 188 bytes, or 192 with a
// time code first), MPEG program streams, AVI, FLV, Ogg and ASF. Anything else, an empty file, a
// text document or random bytes, is refused; the reason says what the bytes look like.
//
// A single photo, the package of a slideshow or a tour that is no zip, is stored as it comes
// as well, and the player shows the file itself. CheckPhotoStart() accepts only bytes that begin
// like an image the photo decoder reads, JPEG or PNG, told by the same first bytes the decoder
// goes by (DetectImageFormat); anything else is refused with a reason as for a movie.
//
// The publisher's check (vr360-server check) applies the same rules through CheckOptions() and
// CheckMovieFile(), without the phone's free-space one (the room of the publisher's disk says
// nothing of a phone's) but within a share of its own temporary disk. It decodes a single photo whole, which refuses more than CheckPhotoStart() does.
//
// Threads: any; ExtractOptions() asks the file system (statvfs), CheckMovieFile() and
// CheckPhotoFile() read the file, so they block briefly; the rest are pure functions of their arguments.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "engine/StdCompat.h"
#include "engine/storage/ZipExtractor.h"

namespace vr360 {

struct PackageRules {
    static constexpr std::uint64_t kMaxEntries = 20'000;
    static constexpr std::uint64_t kMaxEntryBytes = 8ull << 30;   // 8 GiB
    static constexpr std::uint64_t kMaxTotalBytes = 32ull << 30;  // 32 GiB
    static constexpr double kMaxCompressionRatio = 100.0;
    static constexpr std::uint64_t kRatioFloorBytes = 4u << 20;   // 4 MiB
    // The same ratio over all entries together, past this floor: many entries each just at the
    // floor (8,000 × 4 MiB of zeros make 31 GiB from 33 MB) are a bomb as a whole, while a real
    // package is mostly photos and music, which barely shrink.
    static constexpr std::uint64_t kArchiveRatioFloorBytes = 64u << 20;  // 64 MiB
    // The share of its temporary directory's free space the publisher's check may extract into.
    static constexpr double kCheckScratchShare = 0.75;
    // Left free on the disk after an extraction: room for the settings, thumbnails and records.
    static constexpr std::uint64_t kFreeSpaceMarginBytes = 4u << 20;

    // How much of a movie's beginning CheckMovieFile() reads: enough for three transport packets.
    static constexpr std::size_t kMovieHeadBytes = 1024;
    // How much of a single photo's beginning CheckPhotoFile() reads.
    static constexpr std::size_t kPhotoHeadBytes = 64;

    // The space the file system of `dir` offers this process, and its block size; nullopt when
    // it cannot be asked.
    struct Space {
        std::uint64_t freeBytes = 0;
        std::uint64_t blockBytes = 4096;
    };
    static std::optional<Space> FreeSpace(const std::filesystem::path& dir);

    // Why an entry named `entryName` (as stored; a directory's with its "/") may not be in the
    // package whose file name is `packageFilename`, or nullopt when it may.
    static std::optional<std::string> CheckEntryName(std::string_view entryName, std::string_view packageFilename);

    // Why a movie package that begins with `head` (its first kMovieHeadBytes, or all of a shorter
    // one) is no movie the player opens, or nullopt when it begins like one.
    static std::optional<std::string> CheckMovieStart(std::string_view head);
    // CheckMovieStart() on the beginning of `file` (blocks on the disk); a file that cannot be
    // read is refused too.
    static std::optional<std::string> CheckMovieFile(const std::filesystem::path& file);

    // Why a single photo that begins with `head` (its first kPhotoHeadBytes, or all of a shorter
    // one) is no image the player shows, or nullopt when it begins like a JPEG or a PNG.
    static std::optional<std::string> CheckPhotoStart(std::string_view head);
    // CheckPhotoStart() on the beginning of `file` (blocks on the disk); a file that cannot be
    // read is refused too.
    static std::optional<std::string> CheckPhotoFile(const std::filesystem::path& file);

    // The extractor's options with the package limits and, for a non-empty `packageFilename`,
    // the name rule above; no room limit.
    static ZipExtractOptions LimitOptions(std::stop_token stop, std::string packageFilename = {});
    // The publisher's check: LimitOptions() and, as its room, kCheckScratchShare of the free
    // space of `scratch`'s file system, so that checking a large package never fills that disk.
    static ZipExtractOptions CheckOptions(const std::filesystem::path& scratch, std::stop_token stop,
                                          std::string packageFilename = {});
    // The extractor's options for a package extracted into `dir`: LimitOptions() and the room
    // the disk of `dir` offers, less the margin.
    static ZipExtractOptions ExtractOptions(const std::filesystem::path& dir, std::stop_token stop,
                                            std::string packageFilename = {});
};

}  // namespace vr360
