#pragma once
// AtomicFile: writes a whole file so that a crash or a full disk leaves either the old file or
// the new one, never a mix or a truncated file.
//
// The bytes go to a fresh temporary file in the same directory ("<name>.tmp-XXXXXX", mode 0600),
// which is flushed to the disk (fsync), renamed over the target, and then the directory itself
// is flushed so the rename survives a power cut. The target's directory must exist.
//
// Failures are values: the error code of the step that failed (the temporary file is removed),
// with a log line that names the file and the step. A failed fsync of the directory after the
// rename is only logged: the new file is in place by then.
//
// Threads: any thread (the settings store on the main thread, the thumbnail cache from a job).
// Two writers of the same target at once each write whole files; the last rename wins.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>
#include <system_error>

namespace vr360 {

class AtomicFile {
public:
    // Replaces (or creates) `file` with `bytes`; an empty error code on success.
    static std::error_code Write(const std::filesystem::path& file, std::span<const std::uint8_t> bytes);
    static std::error_code Write(const std::filesystem::path& file, std::string_view text);
};

}  // namespace vr360
