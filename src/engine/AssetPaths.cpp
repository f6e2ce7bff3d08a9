/*
 * Settles on one assets directory per process and resolves file names against it. Directory() runs
 * its search inside the initialiser of a local static, so the first answer is kept, a failure
 * included: a directory created later is not noticed until the program restarts. Find() builds on
 * that answer but checks the file itself on every call.
 */
#include "engine/AssetPaths.h"

#include <system_error>

#include "engine/Log.h"

#ifndef VR360_BUILD_ASSETS_DIR
#define VR360_BUILD_ASSETS_DIR ""
#endif

namespace vr360 {
namespace fs = std::filesystem;

fs::path AssetPaths::InstalledDirectory() {
    std::error_code ec;
    // The program's own file, whatever the current directory or the name it was started by.
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec || self.empty()) return {};
    // /opt/x/bin/vr360 gives /opt/x/bin/../share/vr360, which folds to /opt/x/share/vr360 by text
    // alone, without asking the disk.
    return (self.parent_path() / ".." / "share" / "vr360").lexically_normal();
}

fs::path AssetPaths::BuildTreeDirectory() { return fs::path(VR360_BUILD_ASSETS_DIR); }

std::optional<fs::path> AssetPaths::Directory() {
    static const std::optional<fs::path> found = [] () -> std::optional<fs::path> {
        std::error_code ec;
        for (const fs::path& candidate : {InstalledDirectory(), BuildTreeDirectory()}) {
            // With an error_code a failed check returns false instead of throwing, so the loop
            // moves on to the next candidate.
            if (!candidate.empty() && fs::is_directory(candidate, ec)) {
                Log::Info("assets: " + candidate.string());
                return candidate;
            }
        }
        Log::Error("assets: not found (neither " + InstalledDirectory().string() + " nor " +
                   BuildTreeDirectory().string() + " exists); going on without the icon");
        return std::nullopt;
    }();
    return found;
}

std::optional<fs::path> AssetPaths::Find(std::string_view relative) {
    const std::optional<fs::path> directory = Directory();
    if (!directory) return std::nullopt;
    std::error_code ec;
    fs::path file = *directory / relative;
    if (!fs::is_regular_file(file, ec)) {
        Log::Error("assets: " + file.string() + " is missing");
        return std::nullopt;
    }
    return file;
}

}  // namespace vr360
