// Plain files, written and read with POSIX calls: the desktop's file store, and the browser's
// where the page has no origin-private file system. The install's commit flushes what is written
// (StagingDirectory::Commit), so Close only closes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "engine/storage/FileStore.h"

namespace vr360 {
namespace {

// Call this straight after the failed system call, since a later call may change errno.
std::error_code LastError() { return {errno, std::generic_category()}; }

// Owns the descriptor. An mFd of -1 means it has been closed, so the destructor leaves it alone.
class PosixWriter : public StoredFileWriter {
public:
    explicit PosixWriter(int fd) : mFd(fd) {}
    ~PosixWriter() override {
        if (mFd >= 0) ::close(mFd);
    }

    // Loops because write may take fewer bytes than asked: of 100 bytes it may take 60, and the
    // next turn sends the other 40. A call that a signal interrupts is repeated. On an error, the
    // part already written stays in the file.
    std::error_code Write(const void* data, std::size_t size) override {
        const char* at = static_cast<const char*>(data);
        while (size > 0) {
            const ssize_t written = ::write(mFd, at, size);
            if (written < 0) {
                if (errno == EINTR) continue;
                return LastError();
            }
            at += written;
            size -= static_cast<std::size_t>(written);
        }
        return {};
    }

    std::error_code Close() override {
        const int fd = mFd;
        // Cleared before the close, even one that fails. A second close could hit a descriptor
        // number that has been given out again.
        mFd = -1;
        return ::close(fd) == 0 ? std::error_code() : LastError();
    }

private:
    int mFd;
};

class PosixReader : public StoredFileReader {
public:
    PosixReader(int fd, std::uint64_t size) : mFd(fd), mSize(size) {}
    ~PosixReader() override { ::close(mFd); }

    std::uint64_t Size() const override { return mSize; }

    // pread leaves the file position alone, so reads do not depend on each other's order. The
    // result may be shorter than `size`, and 0 without an error means the end of the file. `ec` is
    // set on failure but not cleared on success, so the caller passes a clear one.
    std::size_t ReadAt(std::uint64_t offset, void* data, std::size_t size, std::error_code& ec) override {
        for (;;) {
            const ssize_t got = ::pread(mFd, data, size, static_cast<off_t>(offset));
            if (got >= 0) return static_cast<std::size_t>(got);
            if (errno == EINTR) continue;
            ec = LastError();
            return 0;
        }
    }

private:
    int mFd;
    std::uint64_t mSize;
};

class PosixFileStore : public FileStore {
public:
    std::unique_ptr<StoredFileWriter> Create(const std::filesystem::path& path, std::error_code& ec) override {
        // O_EXCL makes an existing path an error instead of truncating it, so whoever wants to
        // replace a file removes it first.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0) {
            ec = LastError();
            return nullptr;
        }
        return std::make_unique<PosixWriter>(fd);
    }

    std::unique_ptr<StoredFileReader> Open(const std::filesystem::path& path, std::error_code& ec) override {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            ec = LastError();
            return nullptr;
        }
        struct stat info {};
        if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            ec = S_ISDIR(info.st_mode) ? std::make_error_code(std::errc::is_a_directory) : LastError();
            if (!ec) ec = std::make_error_code(std::errc::invalid_argument);
            ::close(fd);
            return nullptr;
        }
        // The size is the one at opening; Size does not follow a file that grows later.
        return std::make_unique<PosixReader>(fd, static_cast<std::uint64_t>(info.st_size));
    }
};

}  // namespace

std::unique_ptr<FileStore> MakePosixFileStore() { return std::make_unique<PosixFileStore>(); }

}  // namespace vr360
