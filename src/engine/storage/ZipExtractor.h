#pragma once
// ZipExtractor: extracts every entry of a zip archive (libzip) into a directory, refusing a
// hostile archive before a single byte is written.
//
// Before writing, every entry is checked: its name must be a safe relative path (SafeName: no
// absolute path, drive letter, "..", backslash, control character...; a directory entry may end
// in one "/"), it must be a plain file or a directory (no symbolic link, device, FIFO or socket
// in its Unix attributes), not encrypted, and not a file where another entry needs a directory.
// When a cap on the total size is given, the sizes the headers declare must fit in it too.
// A refusal names the entry and the rule, and nothing is written.
//
// While writing, sizes are counted as the bytes come out of the decompressor, never taken from
// the headers: going over the cap stops the extraction, and an entry whose data does not match
// its header's size or checksum is an error. Files are created fresh (an existing file of that
// name is replaced, never written through: a symbolic link already in the directory is
// replaced, not followed, and no directory is entered through one). Files get mode 0644 and
// directories 0755 (less the umask); the archive's own permission bits are ignored.
//
// A failure after writing began leaves what was written so far: extract into a staging
// directory and rename it into place once the result is ok.
//
// Threads: any thread; it blocks on the disk, so the app runs it as a job. The stop token, when
// given, is checked between blocks of data and ends the extraction with the error "cancelled".

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>

namespace vr360 {

struct ZipExtractOptions {
    // Most bytes all entries together may decompress to.
    std::optional<std::uint64_t> maxTotalBytes;
    std::stop_token stop;
};

struct ZipExtractResult {
    bool ok = false;
    // The entry that was refused or failed, as named in the archive (empty when the archive
    // itself failed).
    std::string entry;
    // The rule the entry broke or the failure, for a log line ("" when ok).
    std::string error;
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
