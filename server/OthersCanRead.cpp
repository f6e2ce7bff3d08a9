/*
 * Finds the first permission bit that keeps other users from a file: it resolves links, walks down
 * from "/" testing search permission on each directory, then tests read permission on the file.
 */
#include "server/OthersCanRead.h"

#include <sys/stat.h>

namespace vr360::server {

std::string WhyOthersCannotRead(const std::filesystem::path& file) {
    std::error_code ec;
    const std::filesystem::path real = std::filesystem::canonical(file, ec);
    if (ec) return "";  // missing or unreadable files are reported as such elsewhere
    std::filesystem::path dir = "/";
    // Each directory is tested before the next name is added, so the file itself does not get the
    // search test.
    for (auto it = real.begin(); it != real.end(); ++it) {
        if (*it == "/") continue;
        struct stat info {};
        if (::stat(dir.c_str(), &info) == 0 && !(info.st_mode & S_IXOTH))
            return "other users cannot enter " + dir.string();
        dir /= *it;
    }
    struct stat info {};
    if (::stat(real.c_str(), &info) == 0 && !(info.st_mode & S_IROTH)) return kCannotReadIt;
    return "";
}

}  // namespace vr360::server
