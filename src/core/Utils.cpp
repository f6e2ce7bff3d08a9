/*
 * Does the file work through helpers that only report through an error code, so that each
 * operation's two public forms differ just in what they do with a failure: one throws, the other
 * logs and returns. Reading a texture builds on reading the file's bytes. The angle functions form
 * a separate pair that shares the heading held by AppObject: one adds a turn to it, the other
 * turns it into a rotation. Empty or absent paths are turned away before any directory is made or
 * removed.
 */
#include "core/Utils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "core/AppObject.h"
#include "engine/Engine.h"
#include "engine/Log.h"

namespace vr360 {

namespace fs = std::filesystem;

bool Utils::IsStringEmpty(const std::optional<std::string>& str) { return !str || str->empty(); }

bool Utils::IsNetWorkConnect() { return Engine::Current().GetReachability().IsReachable(); }

bool Utils::IsExists(const std::optional<std::string>& path, bool isFile) {
    // This test comes first because the lines below dereference the optional.
    if (IsStringEmpty(path)) return false;
    std::error_code ec;
    // The overloads with an error code don't throw; the code is dropped, so a path that can't be
    // examined counts as not existing.
    return isFile ? fs::is_regular_file(*path, ec) : fs::is_directory(*path, ec);
}

namespace {

// The operations without their error policy: each reports through `ec`, logs nothing.
bool CreateDirectoryCore(const std::string& path, std::error_code& ec) {
    ec.clear();
    // For a missing path this check may leave an error in the code; the create call below sets it
    // afresh.
    if (fs::is_directory(path, ec)) return true;
    fs::create_directories(path, ec);
    // Success is reported only if a directory really stands at the path. The second test of the
    // code keeps the reason when the check itself failed, where not_a_directory would hide it.
    if (!ec && !fs::is_directory(path, ec) && !ec) ec = std::make_error_code(std::errc::not_a_directory);
    return !ec;
}

std::vector<std::uint8_t> ReadFileCore(const std::string& path, std::error_code& ec) {
    ec.clear();
    std::vector<std::uint8_t> bytes;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        ec.assign(errno, std::generic_category());
        return bytes;
    }
    struct stat info;
    // The size only saves reallocations. The loop reads until end of file, so a file that grows,
    // shrinks or reports size 0 is still read whole.
    if (::fstat(fd, &info) == 0 && info.st_size > 0) bytes.reserve(static_cast<std::size_t>(info.st_size));
    std::uint8_t block[64 * 1024];
    while (true) {
        const ssize_t got = ::read(fd, block, sizeof block);
        if (got < 0) {
            // A signal interrupted the read before any bytes came: try again.
            if (errno == EINTR) continue;
            ec.assign(errno, std::generic_category());
            // A half-read file is never returned. Leaving by break, not return, lets the
            // descriptor be closed below.
            bytes.clear();
            break;
        }
        if (got == 0) break;
        bytes.insert(bytes.end(), block, block + got);
    }
    ::close(fd);
    return bytes;
}

void DeleteDirectoryCore(const std::string& path, std::error_code& ec) {
    ec.clear();
    if (!fs::is_directory(path, ec)) {
        // Missing, or no directory: nothing to do, and no failure.
        ec.clear();
        return;
    }
    // Not all or nothing: what was deleted before an error stays deleted.
    fs::remove_all(path, ec);
}

void LogFailure(const char* operation, const std::string& path, const std::error_code& ec) {
    Log::Error(std::string("Utils: ") + operation + " " + path + " failed: " + ec.message());
}

}  // namespace

bool Utils::IsCreateDirectory(const std::optional<std::string>& path) {
    // In this form false can only mean that no path was given; a failed creation throws.
    if (IsStringEmpty(path)) return false;
    std::error_code ec;
    if (!CreateDirectoryCore(*path, ec)) throw fs::filesystem_error("cannot create directory", *path, ec);
    return true;
}

bool Utils::IsCreateDirectory(const std::optional<std::string>& path, std::error_code& ec) {
    ec.clear();
    // False with a clear code means an empty path, so a caller that looks at the code alone would
    // miss it.
    if (IsStringEmpty(path)) return false;
    if (CreateDirectoryCore(*path, ec)) return true;
    LogFailure("IsCreateDirectory", *path, ec);
    return false;
}

TexturePtr Utils::ReadTexture(const std::string& path, std::int32_t width, std::int32_t height) {
    // Reading comes first: when it throws, no texture has been created.
    const std::vector<std::uint8_t> bytes = ReadPngFile(path);
    TexturePtr texture = Texture::Create(width, height);
    texture->name = path;
    texture->LoadImage(bytes);
    return texture;
}

TexturePtr Utils::ReadTexture(const std::string& path, std::int32_t width, std::int32_t height, std::error_code& ec) {
    const std::vector<std::uint8_t> bytes = ReadPngFile(path, ec);
    TexturePtr texture = Texture::Create(width, height);
    texture->name = path;
    // After a failed read the texture keeps the size and name it was given and is still returned,
    // so the caller must look at the code to tell. Bytes that don't decode leave the code clear.
    if (!ec) texture->LoadImage(bytes);
    return texture;
}

std::vector<std::uint8_t> Utils::ReadPngFile(const std::string& path) {
    std::error_code ec;
    std::vector<std::uint8_t> bytes = ReadFileCore(path, ec);
    if (ec) throw fs::filesystem_error("cannot read", path, ec);
    return bytes;
}

std::vector<std::uint8_t> Utils::ReadPngFile(const std::string& path, std::error_code& ec) {
    // The helper clears the code before it starts, so an error left from an earlier call isn't
    // logged again.
    std::vector<std::uint8_t> bytes = ReadFileCore(path, ec);
    if (ec) LogFailure("ReadPngFile", path, ec);
    return bytes;
}

void Utils::DeleteDirectory(const std::optional<std::string>& path) {
    if (IsStringEmpty(path)) return;
    std::error_code ec;
    DeleteDirectoryCore(*path, ec);
    if (ec) throw fs::filesystem_error("cannot delete directory", *path, ec);
}

void Utils::DeleteDirectory(const std::optional<std::string>& path, std::error_code& ec) {
    ec.clear();
    if (IsStringEmpty(path)) return;
    DeleteDirectoryCore(*path, ec);
    if (ec) LogFailure("DeleteDirectory", *path, ec);
}

double Utils::RoundAngle(double degrees) {
    // std::round takes halves away from zero.
    return std::round(degrees * 100.0) / 100.0;
}

void Utils::AngularDifference(const glm::vec3& currentAngle) {
    // The turn is rounded, not the sum: heading 350 and a y angle of 20.004 give 350 + 20 = 370,
    // stored as 10.
    const double rounded = RoundAngle(static_cast<double>(currentAngle.y));
    float sum = AppObject::cameraAngle() + static_cast<float>(rounded);
    // Wrapped once only: a negative sum stays negative, 720 or more stays at 360 or more.
    if (sum >= 360.0f) sum -= 360.0f;
    AppObject::cameraAngle() = sum;
}

// The opposite turn to the heading, about y only: heading 10 gives 350. Heading 0 gives 360, not
// 0, which is the same rotation but matters to code that compares the numbers.
glm::vec3 Utils::AngleCalculation() { return {0.0f, 360.0f - AppObject::cameraAngle(), 0.0f}; }

}  // namespace vr360
