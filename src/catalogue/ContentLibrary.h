#pragma once
// ContentLibrary: the installed contents in the contents directory ("Downlords"), as the
// library commands see them: listing, the small record an install leaves, and removal.
//
// An installed content is a directory "Downlords/<content_id>" (names that start with "." are
// staging and removal directories, never contents). The installer writes the record's title,
// play type and package size into the hidden file ".vr360-record.json" of the content
// directory; the app itself ignores it, and a content installed without one is listed with an
// empty title and type and no package size.
//
// A content has two sizes, and they differ: the package's size (the bytes downloaded, the
// package file as it was fetched) and the space the content takes on the disk (DiskBytes: every
// file and directory in it in whole blocks of the file system, as `du` counts: the package, all
// that a zip gave, which is kept beside it, and the record). A small file takes a block; a zip
// takes about twice its size.
//
// Removal first renames the content directory to "Downlords/.removing-<content_id>-<random>",
// so that the content stops counting as installed at once and whole, and then deletes it; what
// a failed deletion leaves is swept later (InstallStaging).
//
// Threads: any thread; blocks on the disk. Failures are values with a log line.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace vr360 {

struct InstalledContent {
    std::string ContentId;
    std::string Title;
    std::string PlayType;
    std::uint64_t DiskBytes = 0;  // the space it takes on the disk (see above)
    std::optional<std::uint64_t> PackageBytes;  // the package's size, from the record
};

class ContentLibrary {
public:
    static constexpr const char* kRecordFile = ".vr360-record.json";

    // Writes the record file into the content (or staging) directory `dir`, atomically.
    static std::error_code WriteRecord(const std::filesystem::path& dir, const std::string& title,
                                       const std::string& playType, std::uint64_t packageBytes);

    // The space the content directory `dir` takes on the disk, in bytes (see above).
    static std::uint64_t DiskBytes(const std::filesystem::path& dir);

    // The installed contents under `contentsDir`, by content id.
    static std::vector<InstalledContent> List(const std::filesystem::path& contentsDir);

    enum class RemoveResult { Removed, NotInstalled, Failed };
    // Removes the installed content `contentId` (a safe name) under `contentsDir`; on Failed,
    // `error` says why.
    static RemoveResult Remove(const std::filesystem::path& contentsDir, const std::string& contentId,
                               std::string& error);
};

}  // namespace vr360
