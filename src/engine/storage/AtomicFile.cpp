#include "engine/storage/AtomicFile.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <string>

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

std::error_code WriteBytes(const fs::path& file, const char* data, std::size_t size) {
    if (file.empty() || !file.has_filename()) {
        return Fail(file, "write", std::make_error_code(std::errc::invalid_argument));
    }
    const fs::path dir = file.parent_path();
    std::string pattern = file.string() + ".tmp-XXXXXX";
    KillPoint::Reached("create a temporary file");
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) return Fail(file, "create a temporary file", LastError());
    const fs::path temp = pattern;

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

std::error_code AtomicFile::Write(const fs::path& file, std::span<const std::uint8_t> bytes) {
    return WriteBytes(file, reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

std::error_code AtomicFile::Write(const fs::path& file, std::string_view text) {
    return WriteBytes(file, text.data(), text.size());
}

}  // namespace vr360
