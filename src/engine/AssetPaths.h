#pragma once
// AssetPaths: where the program's asset files are (the icon, the help and licence texts), found
// relative to the program itself so that one binary runs from an installed prefix and from the
// build tree alike:
//   1. <directory of the program>/../share/vr360   an installed program (bin/vr360);
//   2. the build tree's staged copy of assets/        a program run where it was built.
// The first that exists is taken; the choice is logged once ("assets: DIR").
//
// Threads: any; the lookup is done once and kept. Returns paths by value.

#include <filesystem>
#include <optional>
#include <string_view>

namespace vr360 {

class AssetPaths {
public:
    // The assets directory, or none when neither place exists (logged).
    static std::optional<std::filesystem::path> Directory();
    // `relative` (e.g. "icons/vr360.png") inside the assets directory, when that file exists.
    static std::optional<std::filesystem::path> Find(std::string_view relative);
    // The places Directory() tries, in order (for messages and tests).
    static std::filesystem::path InstalledDirectory();
    static std::filesystem::path BuildTreeDirectory();
};

}  // namespace vr360
