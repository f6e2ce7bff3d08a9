#pragma once
// AtomicFile: writes a whole file so that a crash or a full disk leaves either the old file or
// the new one, never a mix or a truncated file.
//
// The bytes go to a fresh temporary file in the same directory ("<name>.tmp-XXXXXX"), which is
// flushed to the disk (fsync), renamed over the target, and then the directory itself is flushed
// so the rename survives a power cut. The target's directory must exist. The file is created
// with the mode it is asked for (0666 by default) less the process's umask, as a plain open would
// create it: a served file is readable by others under the usual umask (0644), a private one
// (the settings: 0600) is private from its first byte on.
//
// Failures are values: the error code of the step that failed (the temporary file is removed),
// with a log line that names the file and the step. A failed fsync of the directory after the
// rename is only logged: the new file is in place by then.
//
// A writer holds an exclusive flock(2) on its temporary file from the moment it exists until
// after the rename, so a temporary file that nobody holds is one that a killed write left.
// SweepTemporaries() removes those beside a target: only files named exactly like the target's
// temporaries ("<name>.tmp-" and six letters or digits), only plain files, and only while it
// holds their lock itself, so a concurrent writer's file is never taken. A writer that a sweep
// overtook between creating its file and locking it finds its file gone once it holds the lock,
// and starts again under a new name. Where the file system offers no locks, nothing is swept.
//
// Threads: any thread (the settings store on the main thread, the thumbnail cache from a job).
// Two writers of the same target at once each write whole files; the last rename wins.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>
#include <system_error>

namespace vr360 {

class AtomicFile {
public:
    // Replaces (or creates) `file` with `bytes`; an empty error code on success.
    static std::error_code Write(const std::filesystem::path& file, std::span<const std::uint8_t> bytes,
                                 mode_t mode = 0666);
    static std::error_code Write(const std::filesystem::path& file, std::string_view text, mode_t mode = 0666);

    // Removes the temporary files that killed writes of `file` left beside it (see above); the
    // number removed. Blocks briefly on the directory; failures are only skipped.
    static int SweepTemporaries(const std::filesystem::path& file);
    // The same for every file of `dir` (a cache directory whose files are all written here).
    static int SweepTemporariesIn(const std::filesystem::path& dir);
};

}  // namespace vr360
