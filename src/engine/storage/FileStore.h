#pragma once
// FileStore: where the bytes of an installed package's files are kept, one implementation a
// platform. The installer's download and the zip extractor write those files through it, and
// whatever reads them (the players' manifests and photos, the slideshow's music, the package
// checks, the extractor reading its archive) reads through it; the directory tree itself (names,
// renames, removal, the records beside the files) stays plain POSIX.
//   desktop  plain files on the disk (PosixFileStore.cpp);
//   browser  the data directory lives in the page's memory (IDBFS), so a file's bytes go to the
//            origin-private file system and the data directory keeps a small stub that names
//            them (web/PageFileStore.cpp). A rename or a removal of the tree moves or drops the
//            stubs; the page frees the bytes no stub names.
//
// Threads: any, each reader and writer used by one thread at a time. Calls block on the storage:
// in the browser the page's main thread cannot block, so there a call spins until the page's
// storage worker answers; keep main-thread reads to small files (manifests).
// Ownership: the store is the process's (the file system is); readers and writers are the
// caller's. Failures: std::error_code values (std::errc::no_space_on_device when the storage is
// full, also for a browser's used-up quota); nothing throws.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace vr360 {

class StoredFileWriter {
public:
    virtual ~StoredFileWriter() = default;
    // Appends `size` bytes.
    virtual std::error_code Write(const void* data, std::size_t size) = 0;
    // Flushes and closes the file: once this succeeds the file is whole at its path (the
    // desktop's commit flushes it to the disk). A writer destroyed without Close leaves a file
    // that the caller removes.
    virtual std::error_code Close() = 0;
};

class StoredFileReader {
public:
    virtual ~StoredFileReader() = default;
    virtual std::uint64_t Size() const = 0;
    // Reads up to `size` bytes at `offset` into `data`: how many it read (0 at the end).
    virtual std::size_t ReadAt(std::uint64_t offset, void* data, std::size_t size, std::error_code& ec) = 0;
};

class FileStore {
public:
    virtual ~FileStore() = default;
    // A new file at `path`, which must not exist (std::errc::file_exists).
    virtual std::unique_ptr<StoredFileWriter> Create(const std::filesystem::path& path, std::error_code& ec) = 0;
    // A regular file at `path` (a symbolic link is followed).
    virtual std::unique_ptr<StoredFileReader> Open(const std::filesystem::path& path, std::error_code& ec) = 0;
};

// The platform's store (desktop: plain files, made in PosixStorage.cpp; browser:
// web/PageFileStore.cpp).
std::unique_ptr<FileStore> MakeFileStore();
// Plain files (PosixFileStore.cpp).
std::unique_ptr<FileStore> MakePosixFileStore();

// The process's store, made on first use.
FileStore& StoredFiles();

// The whole file at `path`, at most `maxBytes` (a larger one is std::errc::file_too_large).
std::optional<std::vector<std::uint8_t>> ReadStoredFile(const std::filesystem::path& path, std::error_code& ec,
                                                        std::uint64_t maxBytes = UINT64_MAX);
// Its first `bytes` bytes (all of a shorter file).
std::optional<std::string> ReadStoredHead(const std::filesystem::path& path, std::size_t bytes, std::error_code& ec);

}  // namespace vr360
