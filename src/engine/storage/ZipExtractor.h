#pragma once
// ZipExtractor: extracts every entry of a zip archive (libzip) into a directory, refusing a
// hostile archive before a single byte is written.
//
// Before writing, every entry is checked: its name must be valid UTF-8 (as stored, not guessed
// from an old code page) and a safe relative path (SafeName: no absolute path, drive letter,
// "..", backslash, control character...; a directory entry may end in one "/"), and no other
// entry may have the same name, nor the same name once case is folded (EntryNames); it must be
// a plain file or a directory (no symbolic link, device, FIFO or socket in its Unix
// attributes), not encrypted, stored with a compression method libzip can decode, and not a
// file where another entry needs a directory. The options add limits: the number of entries,
// the size of one entry and of all together, the compression ratio of an entry and of all
// together, and the room
// on the disk (the declared sizes rounded up to whole blocks, one block per directory), and a
// rule of the caller's for the names (nameRule). A refusal names the entry (none for a rule of
// the whole archive) and the rule, and nothing is written.
//
// While writing, sizes are counted as the bytes come out of the decompressor, never taken from
// the headers: going over a size, ratio or room limit stops the extraction, and an entry whose
// data does not match its header's size or checksum is an error. Files are created fresh (an
// existing file of that name is replaced, never written through: a symbolic link already in
// the directory is replaced, not followed, and no directory is entered through one). Files get
// mode 0644 and directories 0755 (less the umask); the archive's own permission bits are
// ignored.
//
// A failure after writing began leaves what was written so far: extract into a staging
// directory and rename it into place once the result is ok.
//
// Threads: any thread; it blocks on the disk, so the app runs it as a job. The stop token, when
// given, is checked between blocks of data and ends the extraction with the error "cancelled".

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/StdCompat.h"

namespace vr360 {

struct ZipExtractOptions {
    // Most bytes all entries together may decompress to.
    std::optional<std::uint64_t> maxTotalBytes;
    // Most bytes one entry may decompress to.
    std::optional<std::uint64_t> maxEntryBytes;
    // Most entries (files and directories) the archive may hold.
    std::optional<std::uint64_t> maxEntries;
    // Most bytes an entry may decompress to per byte of its compressed data, once it is larger
    // than ratioFloorBytes (small text compresses far better than any photo or movie).
    std::optional<double> maxCompressionRatio;
    std::uint64_t ratioFloorBytes = 0;
    // The same ratio for all entries together, once their declared sizes pass this floor (many
    // entries each at ratioFloorBytes make a bomb of their own); none: not judged.
    std::optional<std::uint64_t> archiveRatioFloorBytes;
    // The room the disk offers the extracted entries, and its block size (an entry takes whole
    // blocks).
    std::optional<std::uint64_t> roomBytes;
    std::uint64_t blockBytes = 4096;
    // The caller's rule for each entry's name (as stored, a directory's with its "/"), asked
    // once the name has passed the safe-name rule and before anything is written: why the name
    // is refused, or nullopt. Called on the extracting thread.
    std::function<std::optional<std::string>(std::string_view name)> nameRule;
    std::stop_token stop;
};

// Which rule refused an archive or which step failed, for callers that answer them apart.
enum class ZipFailure {
    None,
    Archive,          // cannot be opened or read (not a zip, truncated)
    UnsafeName,       // SafeName refuses it
    RefusedName,      // the caller's name rule refuses it
    NotUtf8,          // the stored name is no valid UTF-8
    DuplicateName,    // the name of another entry, also once case is folded
    SpecialFile,      // symbolic link, device, FIFO or socket
    Encrypted,
    UnknownMethod,    // a compression method libzip cannot decode
    FileDirectoryClash,
    TooManyEntries,
    EntryTooLarge,
    TotalTooLarge,
    CompressionRatio,
    NoRoom,           // more than the room the disk offers, or the disk ran full
    BadData,          // size or checksum other than the header says, or undecodable data
    Disk,             // the target cannot be made or written (other than a full disk)
    Cancelled,
};

struct ZipExtractResult {
    bool ok = false;
    // The entry that was refused or failed, as named in the archive (empty when the archive
    // itself failed).
    std::string entry;
    // The rule the entry broke or the failure, for a log line ("" when ok).
    std::string error;
    ZipFailure failure = ZipFailure::None;
    std::uint64_t bytesWritten = 0;
    std::size_t filesWritten = 0;

    explicit operator bool() const { return ok; }
};

class ZipExtractor {
public:
    // Extracts `archive` into `dir` (created when missing). On failure the result carries the
    // entry and the rule, and the same text is logged.
    static ZipExtractResult Extract(const std::filesystem::path& archive, const std::filesystem::path& dir,
                                    const ZipExtractOptions& options = {});
};

}  // namespace vr360
