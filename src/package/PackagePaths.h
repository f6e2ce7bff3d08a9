#pragma once
// PackagePaths: where a content's package lies on disk and what its player is given, from the
// content's id and download URL. The one place that turns those two network strings into paths,
// for the installer, the library commands and the content list.
//
// - The package file name (the content list's `mFilename`) is the last "/" segment of the
//   download URL, without its query ("?...") or fragment ("#..."), and only when it passes the
//   safe-name rule (SafeName: no "..", no leading ".", no backslash or control character).
// - The content directory is CONTENTS_DIR / content_id; a content id that is not a safe name
//   gives no paths at all, so no hostile id ever becomes a path.
// - A package whose file name ends in ".zip" is a zip archive; its play directory is the content
//   directory plus the file name without that trailing ".zip". Only the trailing one is removed:
//   a data directory or a content id that holds ".zip" stays as it is.
//
// Threads: any; pure functions of their arguments (nothing on disk is looked at).

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vr360 {

struct PackagePaths {
    std::string ContentId;
    std::string Filename;                // the package file name (`mFilename`)
    bool IsZip = false;
    std::filesystem::path ContentDir;    // contentsDir / ContentId
    std::filesystem::path PackageFile;   // ContentDir / Filename
    std::filesystem::path PlayDirectory; // zip only: ContentDir / Filename without ".zip"

    // The package file name of `downloadUrl`, or nullopt when its last segment is empty or not a
    // safe name.
    static std::optional<std::string> FilenameOf(std::string_view downloadUrl);

    // The paths of one content under `contentsDir` (the "Downlords" directory), or nullopt when
    // the content id or the package file name is not a safe name.
    static std::optional<PackagePaths> Resolve(const std::filesystem::path& contentsDir, std::string_view contentId,
                                               std::string_view downloadUrl);

    // What a player opens for this content with `playType`, as its row in PlayTypes says
    // ("video": "file://" plus the package file; "slideshow" and "picture": the play directory
    // of a zip, or the package file, without "file://"). Other play types give nullopt.
    std::optional<std::string> MovieURL(std::string_view playType) const;
};

}  // namespace vr360
