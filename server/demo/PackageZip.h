#pragma once
// PackageZip: writes a content package, a zip archive made with libzip. Every entry gets the
// same fixed modification time, so the same files give the same archive bytes. Photos and
// audio that are already compressed are stored; text is deflated. The archive is made in
// memory and written with AtomicFile (a locked temporary name of its own, then a rename), so
// the target's name only ever holds a whole package.
// Any thread; the entries' bytes must stay alive until WritePackageZip returns.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vr360::server::demo {

struct ZipEntry {
    std::string name;  // path inside the archive, "/"-separated; a name ending in "/" is a directory
    const std::vector<std::uint8_t>* bytes = nullptr;  // none for a directory
    bool deflate = false;
};

bool WritePackageZip(const std::filesystem::path& file, const std::vector<ZipEntry>& entries, std::string& error);

}  // namespace vr360::server::demo
