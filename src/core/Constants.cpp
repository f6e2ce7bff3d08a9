/*
 * Holds the data directory in a function-local string, empty until Init stores a path there.
 */
#include "core/Constants.h"

namespace vr360 {
namespace {
std::string& DownloadPath() {
    static std::string path;
    return path;
}
}  // namespace

const std::string& Constants::DOWNLOAD_PATH() { return DownloadPath(); }

void Constants::Init(const std::string& dataDirectory) {
    // Trailing slashes go, but a lone "/" stays: "/data//" becomes "/data".
    std::string path = dataDirectory;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    DownloadPath() = path;
}

}  // namespace vr360
