#pragma once
// StoredArchive: opens a zip archive that the file store keeps (FileStore.h) for libzip, through
// a libzip source that reads the store's file at any offset: in the browser an archive's bytes
// are no file that libzip could open by its path.
//
// Threads: the archive is used by one thread at a time, as libzip's are. Failures: nullptr with
// `error` set (libzip's text, or the store's).

#include <zip.h>

#include <filesystem>
#include <string>

namespace vr360 {

// The archive at `path`, read-only; the caller closes it (zip_discard).
zip_t* OpenStoredArchive(const std::filesystem::path& path, std::string& error);

}  // namespace vr360
