#include "catalogue/InstallStaging.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>

#include "engine/Log.h"
#include "engine/storage/FileCalls.h"
#include "engine/storage/KillPoint.h"
#include "engine/storage/SafeName.h"

namespace vr360 {

namespace fs = std::filesystem;

namespace {

// A staging directory without its lock file is left alone for this long: its install may be
// between making the directory and locking it.
constexpr auto kUnlockedGrace = std::chrono::seconds(60);
constexpr std::size_t kSuffixDigits = 8;

std::string ErrnoText() { return std::strerror(errno); }

bool IsHexSuffix(std::string_view text) {
    if (text.size() != kSuffixDigits) return false;
    for (const char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

// Flushes one file or directory to the disk; false with `error` set when that fails.
bool SyncPath(const fs::path& path, bool directory, std::string& error) {
    KillPoint::Reached("flush a file of the install");
    const int fd = ::open(path.c_str(), (directory ? O_RDONLY | O_DIRECTORY : O_RDONLY) | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot open " + path.string() + " to flush it: " + ErrnoText();
        return false;
    }
    const bool ok = ::fsync(fd) == 0;
    if (!ok) error = "cannot flush " + path.string() + " to the disk: " + ErrnoText();
    ::close(fd);
    return ok;
}

// Flushes every regular file and directory below `dir`, then `dir` itself.
bool SyncTree(const fs::path& dir, std::string& error) {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const fs::file_status status = it->symlink_status(ec);
        if (ec) break;
        if (fs::is_regular_file(status) && !SyncPath(it->path(), false, error)) return false;
        if (fs::is_directory(status) && !SyncPath(it->path(), true, error)) return false;
    }
    if (ec) {
        error = "cannot walk " + dir.string() + ": " + ec.message();
        return false;
    }
    return SyncPath(dir, true, error);
}

// Removes `dir` with everything in it; a failure is logged. An entry that vanishes during the
// walk (an aborted download removing its partial file at the same moment) stops remove_all
// with "No such file or directory" and leaves the rest: walk again then.
void RemoveTree(const fs::path& dir) {
    std::error_code ec;
    for (int walk = 0; walk < 5; ++walk) {
        ec.clear();
        fs::remove_all(dir, ec);
        if (!ec || ec != std::errc::no_such_file_or_directory) break;
    }
    std::error_code gone;
    if (ec && fs::symlink_status(dir, gone).type() != fs::file_type::not_found) {
        Log::Info("InstallStaging: cannot remove " + SafeName::Quote(dir.string()) + ": " + ec.message());
    }
}

// The content id of a staging directory's name, or empty when it is no staging name.
std::string_view StagingContentId(std::string_view name) {
    const std::string_view prefix = StagingDirectory::kPrefix;
    if (name.substr(0, prefix.size()) != prefix || name.size() < prefix.size() + 1 + kSuffixDigits + 1) return {};
    const std::size_t dash = name.size() - kSuffixDigits - 1;
    if (name[dash] != '-' || !IsHexSuffix(name.substr(dash + 1))) return {};
    return name.substr(prefix.size(), dash - prefix.size());
}

enum class LockState { Free, Held, Missing };

// Tries the lock of the staging directory `dir`. When it is free, `fd` keeps it taken.
LockState TryLock(const fs::path& dir, int& fd) {
    fd = ::open((dir / StagingDirectory::kLockFile).c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? LockState::Missing : LockState::Held;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        fd = -1;
        return LockState::Held;
    }
    return LockState::Free;
}

// True when `fd` is still the lock file at `path`: a sweep that took the free lock first may
// have removed the file before this process locked it.
bool HoldsLockFile(int fd, const fs::path& path) {
    struct stat held;
    struct stat named;
    return ::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 && held.st_ino == named.st_ino &&
           held.st_dev == named.st_dev;
}

bool IsOlderThanGrace(const fs::path& dir) {
    struct stat info;
    if (::lstat(dir.c_str(), &info) != 0) return false;
    const auto modified = std::chrono::system_clock::from_time_t(info.st_mtime);
    return std::chrono::system_clock::now() - modified > kUnlockedGrace;
}

}  // namespace

std::string StagingDirectory::RandomSuffix() {
    static constexpr char kHex[] = "0123456789abcdef";
    std::random_device device;
    std::string suffix;
    for (std::size_t i = 0; i < kSuffixDigits; ++i) suffix += kHex[device() & 0xF];
    return suffix;
}

std::shared_ptr<StagingDirectory> StagingDirectory::Create(const fs::path& contentsDir, const std::string& contentId,
                                                           std::string& error) {
    std::error_code ec;
    fs::create_directories(contentsDir, ec);
    if (ec || !fs::is_directory(contentsDir, ec)) {
        error = "cannot make the directory " + contentsDir.string() + (ec ? ": " + ec.message() : std::string());
        return nullptr;
    }
    // A sweep in another process may remove the fresh directory before its lock file exists, or
    // take the fresh lock file first; a new name then.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const fs::path path = contentsDir / (kPrefix + contentId + "-" + RandomSuffix());
        const fs::path lockPath = path / kLockFile;
        KillPoint::Reached("make the staging directory");
        if (::mkdir(path.c_str(), 0755) != 0) {
            if (errno == EEXIST) continue;
            error = "cannot make the staging directory " + path.string() + ": " + ErrnoText();
            return nullptr;
        }
        KillPoint::Reached("create the staging lock file");
        const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            error = "cannot lock the staging directory " + path.string() + ": " + ErrnoText();
            if (errno == ENOENT) continue;  // swept while empty
            RemoveTree(path);
            return nullptr;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && HoldsLockFile(fd, lockPath)) {
            return std::shared_ptr<StagingDirectory>(new StagingDirectory(path, fd));
        }
        // A sweep holds it or has removed it already; it removes the directory too.
        error = "cannot lock the staging directory " + path.string() + ": it was swept";
        ::close(fd);
    }
    return nullptr;
}

StagingDirectory::~StagingDirectory() {
    Remove();
    if (mLockFd >= 0) ::close(mLockFd);
}

void StagingDirectory::Remove() {
    if (mCommitted || mRemoved) return;
    RemoveTree(mPath);
    mRemoved = true;
}

StagingDirectory::CommitResult StagingDirectory::Commit(const fs::path& target, const std::stop_token& stop,
                                                        std::string& error) {
    if (mCommitted || mRemoved) {
        error = "the staging directory is gone";
        return CommitResult::Failed;
    }
    if (!SyncTree(mPath, error)) return CommitResult::Failed;
    if (stop.stop_requested()) return CommitResult::Cancelled;
    // The lock file goes only after the rename: a staging directory always holds it, so one
    // that a crash left behind is known at once by its free lock.
    // Never replaces: an install that finished first (another process) keeps its directory.
    KillPoint::Reached("rename the staging directory into place");
    if (!RenameNoReplace(mPath.c_str(), target.c_str())) {
        if (errno == EEXIST || errno == ENOTEMPTY) {
            error = "already installed";
            return CommitResult::Failed;
        }
        if (errno != EINVAL && errno != ENOSYS) {
            error = "cannot rename " + mPath.string() + " to " + target.string() + ": " + ErrnoText();
            return CommitResult::Failed;
        }
        // A file system without RENAME_NOREPLACE: check, then a plain rename (which refuses a
        // non-empty target by itself).
        std::error_code ec;
        if (fs::exists(fs::symlink_status(target, ec))) {
            error = "already installed";
            return CommitResult::Failed;
        }
        if (::rename(mPath.c_str(), target.c_str()) != 0) {
            error = "cannot rename " + mPath.string() + " to " + target.string() + ": " + ErrnoText();
            return CommitResult::Failed;
        }
    }
    mCommitted = true;
    // The lock file is no part of the content; the lock itself stays on the open file. One that
    // a crash leaves here is removed by the next sweep.
    KillPoint::Reached("remove the lock file of an installed content");
    if (::unlink((target / kLockFile).c_str()) != 0 && errno != ENOENT) {
        Log::Info("InstallStaging: cannot remove the lock file in " + target.string() + ": " + ErrnoText());
    }
    std::string syncError;
    if (!SyncPath(target.parent_path(), true, syncError)) Log::Info("InstallStaging: " + syncError);
    return CommitResult::Committed;
}

bool StagingDirectory::IsInstallRunning(const fs::path& contentsDir, const std::string& contentId) {
    std::error_code ec;
    for (auto it = fs::directory_iterator(contentsDir, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (StagingContentId(name) != contentId) continue;
        int fd = -1;
        const LockState state = TryLock(it->path(), fd);
        if (fd >= 0) ::close(fd);
        if (state == LockState::Held) return true;
        if (state == LockState::Missing && !IsOlderThanGrace(it->path())) return true;
    }
    return false;
}

int StagingDirectory::Sweep(const fs::path& contentsDir) {
    int removed = 0;
    std::error_code ec;
    std::vector<fs::path> leftovers;
    std::vector<fs::path> installed;
    for (auto it = fs::directory_iterator(contentsDir, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code statusError;
        if (!fs::is_directory(it->symlink_status(statusError))) continue;
        if (name.rfind(kRemovingPrefix, 0) == 0 || !StagingContentId(name).empty()) {
            leftovers.push_back(it->path());
        } else if (!name.empty() && name.front() != '.') {
            installed.push_back(it->path());
        }
    }
    // The lock file of an install that was killed between its rename and the file's removal.
    for (const fs::path& dir : installed) {
        int fd = -1;
        if (TryLock(dir, fd) == LockState::Free) ::unlink((dir / kLockFile).c_str());
        if (fd >= 0) ::close(fd);
    }
    for (const fs::path& dir : leftovers) {
        const std::string name = dir.filename().string();
        if (name.rfind(kRemovingPrefix, 0) == 0) {
            RemoveTree(dir);
            ++removed;
            continue;
        }
        int fd = -1;
        const LockState state = TryLock(dir, fd);
        if (state == LockState::Held) continue;
        if (state == LockState::Missing) {
            // Empty: an install killed before its lock file, or one making it this instant
            // (whose lock file then finds no directory, and it takes a new name). rmdir
            // removes only an empty directory, so nothing of a running install is lost.
            if (::rmdir(dir.c_str()) == 0) {
                ++removed;
                continue;
            }
            if (!IsOlderThanGrace(dir)) continue;
        }
        // Removed while the lock is held, so no install can take this directory up meanwhile.
        Log::Info("InstallStaging: removing the leftover " + SafeName::Quote(name));
        RemoveTree(dir);
        if (fd >= 0) ::close(fd);
        ++removed;
    }
    return removed;
}

}  // namespace vr360
