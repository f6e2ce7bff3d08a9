/*
 * Keeps installed contents purely as directories: each directory whose name doesn't start with a
 * dot is one content, its name is the id, and a small JSON record inside holds the title, play
 * type and package size. WriteRecord makes that record and List reads it back, measuring the disk
 * use afresh each time. Remove first renames the directory and then deletes it, so the rename
 * alone decides whether the content counts as installed.
 */
#include "catalogue/ContentLibrary.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

#include <nlohmann/json.hpp>

#include "catalogue/InstallStaging.h"
#include "engine/Log.h"
#include "engine/storage/AtomicFile.h"
#include "engine/storage/KillPoint.h"
#include "engine/storage/SafeName.h"

namespace vr360 {

namespace fs = std::filesystem;

namespace {

// A record file is a few short strings; anything larger is not ours.
constexpr std::uintmax_t kMaxRecordBytes = 64 * 1024;

// Fills what it can: a missing, oversized or malformed record leaves the fields as they were, and
// List still shows the content by its id. Each field is taken on its own, so one of the wrong type
// doesn't cost the others.
void ReadRecord(const fs::path& dir, InstalledContent& content) {
    const fs::path file = dir / ContentLibrary::kRecordFile;
    std::error_code ec;
    // Doesn't follow links, so a symbolic link in place of the record is not read.
    const fs::file_status status = fs::symlink_status(file, ec);
    if (ec || !fs::is_regular_file(status) || fs::file_size(file, ec) > kMaxRecordBytes || ec) return;
    std::ifstream in(file, std::ios::binary);
    // With exceptions turned off, broken JSON gives a discarded value, which the object test below
    // rejects.
    const nlohmann::json record = nlohmann::json::parse(in, nullptr, false);
    if (!record.is_object()) return;
    if (auto it = record.find("title"); it != record.end() && it->is_string()) content.Title = it->get<std::string>();
    if (auto it = record.find("play_type"); it != record.end() && it->is_string()) content.PlayType = it->get<std::string>();
    // A negative or fractional number is not unsigned and is ignored.
    if (auto it = record.find("package_bytes"); it != record.end() && it->is_number_unsigned())
        content.PackageBytes = it->get<std::uint64_t>();
}

}  // namespace

std::uint64_t ContentLibrary::DiskBytes(const fs::path& dir) {
    std::uint64_t total = 0;
    std::error_code ec;
    struct stat info;
    // Counts allocated space in 512-byte units, not file length: a 10-byte file in a 4096-byte
    // block has 8 units and adds 4096. The directory itself is added here because the walk below
    // yields only its entries.
    if (::lstat(dir.c_str(), &info) == 0) total += static_cast<std::uint64_t>(info.st_blocks) * 512;
    // An error ends the walk, and the total so far is returned.
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (::lstat(it->path().c_str(), &info) == 0) total += static_cast<std::uint64_t>(info.st_blocks) * 512;
    }
    return total;
}

std::error_code ContentLibrary::WriteRecord(const fs::path& dir, const std::string& title, const std::string& playType,
                                            std::uint64_t packageBytes) {
    // Replacement characters keep a record with broken UTF-8 from the network writable.
    const nlohmann::json record = {{"title", title}, {"play_type", playType}, {"package_bytes", packageBytes}};
    return AtomicFile::Write(dir / kRecordFile, record.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
}

std::vector<InstalledContent> ContentLibrary::List(const fs::path& contentsDir) {
    std::vector<InstalledContent> list;
    std::error_code ec;
    // A directory that is missing or can't be read gives an empty list, not an exception.
    for (auto it = fs::directory_iterator(contentsDir, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code statusError;
        // The entry's own status is used, so a link to a directory is not listed.
        if (name.empty() || name.front() == '.' || !fs::is_directory(it->symlink_status(statusError))) continue;
        InstalledContent content;
        content.ContentId = name;
        ReadRecord(it->path(), content);
        content.DiskBytes = DiskBytes(it->path());
        list.push_back(std::move(content));
    }
    // Directory order is unspecified; sorting by id gives the same order on each call.
    std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.ContentId < b.ContentId; });
    return list;
}

ContentLibrary::RemoveResult ContentLibrary::Remove(const fs::path& contentsDir, const std::string& contentId,
                                                    std::string& error) {
    // The id becomes part of two paths, so one that can't be a single path component is refused
    // before any file is touched.
    const std::optional<fs::path> dir = SafeName::JoinComponent(contentsDir, contentId);
    if (!dir) {
        error = "the content id " + SafeName::Quote(contentId) + " is not a safe name";
        return RemoveResult::Failed;
    }
    std::error_code ec;
    if (!fs::is_directory(fs::symlink_status(*dir, ec))) return RemoveResult::NotInstalled;
    // The new name stays in the same directory, so the move is a plain rename, and the random
    // suffix keeps it apart from remains of an earlier removal of the same id.
    const fs::path aside =
        contentsDir / (std::string(StagingDirectory::kRemovingPrefix) + contentId + "-" + StagingDirectory::RandomSuffix());
    KillPoint::Reached("move an installed content aside");
    // From here on the id is free. If the process ends before this step the content is still
    // whole; if it ends after, only the renamed directory is left.
    fs::rename(*dir, aside, ec);
    if (ec) {
        error = "cannot move " + dir->string() + " aside: " + ec.message();
        Log::Info("ContentLibrary: " + error);
        return RemoveResult::Failed;
    }
    KillPoint::Reached("delete a removed content");
    fs::remove_all(aside, ec);
    if (ec) {
        // It no longer counts as installed; the sweep takes the rest.
        Log::Info("ContentLibrary: cannot remove " + aside.string() + " completely: " + ec.message());
    }
    return RemoveResult::Removed;
}

}  // namespace vr360
