#include "engine/storage/AtomicFile.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <random>
#include <thread>
#include <cerrno>
#include <string>
#include <string_view>

#include "engine/Log.h"
#include "engine/storage/KillPoint.h"

namespace vr360 {
namespace fs = std::filesystem;

namespace {

std::error_code LastError() { return {errno, std::generic_category()}; }

std::error_code Fail(const fs::path& file, const char* step, std::error_code ec) {
    Log::Error("AtomicFile: cannot " + std::string(step) + " for " + file.string() + ": " + ec.message());
    return ec;
}

constexpr const char* kTemporaryInfix = ".tmp-";
constexpr std::size_t kRandomChars = 6;  // mkostemp's "XXXXXX"
// A sweep takes a fresh file only in the moment between its creation and its lock; a writer that
// loses that race takes a new name, often enough that even a sweep in a tight loop on a busy
// machine cannot make a write fail (three tries did, once, on two loaded cores).
constexpr int kCreateAttempts = 64;

bool IsTemporaryOf(const std::string& name, const std::string& target) {
    const std::string prefix = target + kTemporaryInfix;
    if (name.size() != prefix.size() + kRandomChars || name.compare(0, prefix.size(), prefix) != 0) return false;
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
}

// A temporary file of any target: "<name>.tmp-" and six letters or digits, <name> not empty.
bool IsTemporaryOfAny(const std::string& name) {
    const std::size_t infix = std::string_view(kTemporaryInfix).size();
    if (name.size() <= infix + kRandomChars) return false;
    const std::string target = name.substr(0, name.size() - infix - kRandomChars);
    return IsTemporaryOf(name, target);
}

// True when the open file `fd` is the one named `path` (not removed or replaced meanwhile).
bool IsStillNamed(int fd, const fs::path& path) {
    struct stat held;
    struct stat named;
    return ::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 && held.st_ino == named.st_ino &&
           held.st_dev == named.st_dev;
}

// Locks the fresh temporary file `fd` at `temp`: a second descriptor that keeps the lock, or -1
// when a sweep holds the file or has removed it. Where locks are not offered, the file goes on
// unlocked (and a sweep there leaves every file alone).
int LockTemporary(int fd, const fs::path& temp) {
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) return -1;
    if (!IsStillNamed(fd, temp)) return -1;
    return ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
}

// Creates "<file>.tmp-" and six fresh letters or digits with `mode` less the umask (the kernel
// applies it, as to any open; mkstemp would give 0600 whatever was asked). The descriptor, or
// -1 with errno set.
int CreateTemporary(const fs::path& file, mode_t mode, fs::path& temp) {
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937_64 random{std::random_device{}() ^
                                        static_cast<std::uint64_t>(std::hash<std::thread::id>{}(std::this_thread::get_id()))};
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = file.string() + kTemporaryInfix;
        for (std::size_t i = 0; i < kRandomChars; ++i) name += kLetters[random() % (sizeof kLetters - 1)];
        const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        if (fd >= 0) {
            temp = name;
            return fd;
        }
        if (errno != EEXIST) return -1;
    }
    errno = EEXIST;
    return -1;
}

std::error_code WriteAll(int fd, const char* at, std::size_t left) {
    while (left > 0) {
        const ssize_t written = ::write(fd, at, left);
        if (written < 0) {
            if (errno == EINTR) continue;
            return LastError();
        }
        at += written;
        left -= static_cast<std::size_t>(written);
    }
    return {};
}

std::error_code WriteBytes(const fs::path& file, const char* data, std::size_t size, mode_t mode) {
    if (file.empty() || !file.has_filename()) {
        return Fail(file, "write", std::make_error_code(std::errc::invalid_argument));
    }
    const fs::path dir = file.parent_path();
    KillPoint::Reached("create a temporary file");
    fs::path temp;
    int fd = -1;
    int lockFd = -1;
    // A sweep may take the fresh file before it is locked (see the header): then a new name.
    for (int attempt = 0; attempt < kCreateAttempts && lockFd < 0; ++attempt) {
        fd = CreateTemporary(file, mode, temp);
        if (fd < 0) return Fail(file, "create a temporary file", LastError());
        lockFd = LockTemporary(fd, temp);
        if (lockFd < 0) ::close(fd);
    }
    if (lockFd < 0) return Fail(file, "create a temporary file", std::make_error_code(std::errc::resource_unavailable_try_again));
    // The lock lives on the open file, shared by this second descriptor, until after the rename.
    struct LockRelease {
        int fd;
        ~LockRelease() { ::close(fd); }
    } release{lockFd};

    auto abandon = [&](const char* step, std::error_code ec) {
        ::unlink(temp.c_str());
        return Fail(file, step, ec);
    };
    KillPoint::Reached("write a temporary file");
    if (std::error_code ec = WriteAll(fd, data, size)) {
        ::close(fd);
        return abandon("write the temporary file", ec);
    }
    KillPoint::Reached("flush a temporary file");
    if (::fsync(fd) != 0) {
        std::error_code ec = LastError();
        ::close(fd);
        return abandon("flush the temporary file", ec);
    }
    if (::close(fd) != 0) return abandon("close the temporary file", LastError());
    KillPoint::Reached("rename a temporary file over its target");
    if (::rename(temp.c_str(), file.c_str()) != 0) return abandon("rename the temporary file", LastError());

    KillPoint::Reached("flush the directory of a renamed file");
    const int dirFd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0 || ::fsync(dirFd) != 0) {
        Log::Error("AtomicFile: wrote " + file.string() + " but cannot flush its directory: " + LastError().message());
    }
    if (dirFd >= 0) ::close(dirFd);
    return {};
}

}  // namespace

std::error_code AtomicFile::Write(const fs::path& file, std::span<const std::uint8_t> bytes, mode_t mode) {
    return WriteBytes(file, reinterpret_cast<const char*>(bytes.data()), bytes.size(), mode);
}

std::error_code AtomicFile::Write(const fs::path& file, std::string_view text, mode_t mode) {
    return WriteBytes(file, text.data(), text.size(), mode);
}

namespace {

template <typename Matches>
int SweepMatching(const fs::path& dir, Matches matches) {
    int removed = 0;
    std::error_code ec;
    for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!matches(name)) continue;
        const fs::path path = it->path();
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat info;
        // Removed only while this holds its lock: no writer can hold it meanwhile.
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            IsStillNamed(fd, path) && ::unlink(path.c_str()) == 0) {
            Log::Info("AtomicFile: removed " + path.string() + ", left by a write that did not finish");
            ++removed;
        }
        ::close(fd);
    }
    return removed;
}

}  // namespace

int AtomicFile::SweepTemporaries(const fs::path& file) {
    if (file.empty() || !file.has_filename()) return 0;
    const std::string target = file.filename().string();
    const fs::path dir = file.parent_path().empty() ? fs::path(".") : file.parent_path();
    return SweepMatching(dir, [&target](const std::string& name) { return IsTemporaryOf(name, target); });
}

int AtomicFile::SweepTemporariesIn(const fs::path& dir) {
    if (dir.empty()) return 0;
    return SweepMatching(dir, IsTemporaryOfAny);
}

}  // namespace vr360
