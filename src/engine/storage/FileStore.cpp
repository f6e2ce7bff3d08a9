/*
 * Loads a stored file, or just its start, into memory: both functions size a buffer from the
 * reader's Size(), then loop on ReadAt, which may return less than asked, until the buffer is full
 * or the file ends.
 */
#include "engine/storage/FileStore.h"

#include <algorithm>

namespace vr360 {

FileStore& StoredFiles() {
    // The language runs this initializer once, even when several threads arrive first together.
    static const std::unique_ptr<FileStore> store = MakeFileStore();
    return *store;
}

std::optional<std::vector<std::uint8_t>> ReadStoredFile(const std::filesystem::path& path, std::error_code& ec,
                                                        std::uint64_t maxBytes) {
    std::unique_ptr<StoredFileReader> reader = StoredFiles().Open(path, ec);
    if (!reader) return std::nullopt;
    const std::uint64_t size = reader->Size();
    // Tested before the buffer is allocated; the SIZE_MAX part keeps the cast below from
    // truncating where size_t is 32 bits.
    if (size > maxBytes || size > SIZE_MAX) {
        ec = std::make_error_code(std::errc::file_too_large);
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    std::size_t at = 0;
    while (at < bytes.size()) {
        const std::size_t got = reader->ReadAt(at, bytes.data() + at, bytes.size() - at, ec);
        if (ec) return std::nullopt;
        if (got == 0) break;  // it shrank: what there is
        at += got;
    }
    bytes.resize(at);
    return bytes;
}

std::optional<std::string> ReadStoredHead(const std::filesystem::path& path, std::size_t bytes, std::error_code& ec) {
    std::unique_ptr<StoredFileReader> reader = StoredFiles().Open(path, ec);
    if (!reader) return std::nullopt;
    std::string head(static_cast<std::size_t>(std::min<std::uint64_t>(bytes, reader->Size())), '\0');
    std::size_t at = 0;
    while (at < head.size()) {
        const std::size_t got = reader->ReadAt(at, head.data() + at, head.size() - at, ec);
        if (ec) return std::nullopt;
        if (got == 0) break;
        at += got;
    }
    // Cuts the unread zero bytes: 100 expected but 60 read leaves 60.
    head.resize(at);
    return head;
}

}  // namespace vr360
