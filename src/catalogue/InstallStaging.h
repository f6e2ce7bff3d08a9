#pragma once
// InstallStaging: the staging directory an install is built in, inside the contents directory
// ("Downlords"), and the sweep of those an install left behind.
//
// A staging directory is "Downlords/.staging-<content_id>-<8 hex digits>". It holds a lock file
// ".lock", made right after the directory and kept until after the rename, on which its install
// keeps an flock for as long as it runs, so the sweep (at the content list's start and in every
// library command, in this process or another) removes only staging directories whose lock is
// free: a crashed or killed install's leftovers, never a running one's. A staging directory
// without a lock file is removed when it is empty (an install killed between the two steps,
// or one between them this instant, which then takes a new name); one that is not empty is
// left alone until it is a minute old.
//
// Commit() makes an install complete: every file and directory in it is flushed to the disk
// (fsync), and the directory is renamed to "Downlords/<content_id>" without replacing anything
// already there; then the lock file goes and "Downlords" itself is flushed. Only the rename
// makes the content count as installed. A lock file that a crash leaves in an installed
// content is removed by the next sweep. A staging directory that is dropped without a commit
// is removed with everything in it.
//
// The sweep also removes "Downlords/.removing-*", the directories that `vr360 remove` moves an
// installed content to before deleting it.
//
// Threads: a StagingDirectory is used by one thread at a time (made on the main thread, handed
// to jobs for the commit and the removal, which block on the disk). Sweep() and IsInstallRunning()
// may run on any thread. Failures are values with a log line.

#include <filesystem>
#include <memory>
#include <string>

#include "engine/StdCompat.h"

namespace vr360 {

class StagingDirectory {
public:
    static constexpr const char* kPrefix = ".staging-";
    static constexpr const char* kRemovingPrefix = ".removing-";
    static constexpr const char* kLockFile = ".lock";

    // Makes and locks a fresh staging directory for `contentId` (a safe name) under
    // `contentsDir`, which is made when missing. Nullptr with `error` set on failure.
    static std::shared_ptr<StagingDirectory> Create(const std::filesystem::path& contentsDir,
                                                    const std::string& contentId, std::string& error);

    // Removes the directory unless it was committed, then releases the lock.
    ~StagingDirectory();
    StagingDirectory(const StagingDirectory&) = delete;
    StagingDirectory& operator=(const StagingDirectory&) = delete;

    const std::filesystem::path& Path() const { return mPath; }

    enum class CommitResult { Committed, Cancelled, Failed };
    // Flushes everything and renames the directory to `target`, which must not exist. `stop` is
    // checked after the flush and again just before the rename: a stopped commit renames nothing.
    // On Failed, `error` says why ("already installed" when `target` exists).
    CommitResult Commit(const std::filesystem::path& target, const std::stop_token& stop, std::string& error);

    // Removes the directory with everything in it (keeping the lock until it is gone). Safe to
    // call twice; a committed directory is not touched.
    void Remove();

    // True when a staging directory of `contentId` under `contentsDir` is locked by a running
    // install.
    static bool IsInstallRunning(const std::filesystem::path& contentsDir, const std::string& contentId);

    // Removes the leftovers under `contentsDir`: staging directories whose lock is free, and
    // ".removing-*" directories. Returns how many it removed.
    static int Sweep(const std::filesystem::path& contentsDir);

    // A random suffix of 8 hex digits for names in the contents directory.
    static std::string RandomSuffix();

private:
    StagingDirectory(std::filesystem::path path, int lockFd) : mPath(std::move(path)), mLockFd(lockFd) {}

    std::filesystem::path mPath;
    int mLockFd = -1;
    bool mCommitted = false;
    bool mRemoved = false;
};

}  // namespace vr360
