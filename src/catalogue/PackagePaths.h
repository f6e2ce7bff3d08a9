#pragma once
// PackagePaths: the names an installed content goes by, in one place for everything that needs
// them (the content list, the installer, `vr360 installed`): the package's file name from its
// download URL, the content's directory under "Downlords", and what a player is given to open.
//
// The file name is the URL's last segment (after the last "/") without its query ("?...") or
// fragment. A zip package holds its files under one top-level directory named like the zip
// without ".zip"; only that one trailing ".zip" of the file name is taken off, so a data
// directory or content id that contains ".zip" stays as it is.
//
// Threads: any; pure functions.

#include <optional>
#include <string>
#include <string_view>

namespace vr360 {

class PackagePaths {
public:
    // The last segment of `url`: everything after the last "/" (the whole string when none).
    static std::string LastSegment(std::string_view url);
    // The package file name of a download URL (last segment without query or fragment).
    static std::string PackageFileName(std::string_view downloadUrl);
    // True when `fileName` ends in ".zip" (case as given).
    static bool IsZipName(std::string_view fileName);
    // What a player of `playType` opens for the package `fileName` in `contentDir`: "video" gets
    // "file://" + contentDir + "/" + fileName; "slideshow" and "picture" get contentDir + "/" +
    // fileName without its trailing ".zip"; any other play type none.
    static std::optional<std::string> PlayPath(const std::string& contentDir, const std::string& fileName,
                                               const std::string& playType);
};

}  // namespace vr360
