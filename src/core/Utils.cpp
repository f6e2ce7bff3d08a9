#include "core/Utils.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "core/AppObject.h"
#include "engine/Engine.h"

namespace vr360 {

namespace fs = std::filesystem;

bool Utils::IsStringEmpty(const std::optional<std::string>& str) { return !str || str->empty(); }

bool Utils::IsNetWorkConnect() { return Engine::Current().GetReachability().IsReachable(); }

bool Utils::IsExists(const std::optional<std::string>& path, bool isFile) {
    if (IsStringEmpty(path)) return false;
    std::error_code ec;
    return isFile ? fs::is_regular_file(*path, ec) : fs::is_directory(*path, ec);
}

bool Utils::IsCreateDirectory(const std::optional<std::string>& path) {
    if (IsStringEmpty(path)) return false;
    if (!fs::is_directory(*path)) fs::create_directories(*path);
    return true;
}

TexturePtr Utils::ReadTexture(const std::string& path, std::int32_t width, std::int32_t height) {
    const std::vector<std::uint8_t> bytes = ReadPngFile(path);
    TexturePtr texture = Texture::Create(width, height);
    texture->name = path;
    texture->LoadImage(bytes);
    return texture;
}

std::vector<std::uint8_t> Utils::ReadPngFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw fs::filesystem_error("cannot open", path, std::make_error_code(std::errc::no_such_file_or_directory));
    in.seekg(0, std::ios::end);
    const std::streamoff length = in.tellg();
    if (length < 0) throw fs::filesystem_error("cannot read", path, std::make_error_code(std::errc::io_error));
    in.seekg(0, std::ios::beg);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
    if (length > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), length)) {
        throw fs::filesystem_error("cannot read", path, std::make_error_code(std::errc::io_error));
    }
    return bytes;
}

void Utils::DeleteDirectory(const std::optional<std::string>& path) {
    if (IsStringEmpty(path) || !fs::is_directory(*path)) return;
    fs::remove_all(*path);
}

double Utils::RoundAngle(double degrees) {
    // std::round takes halves away from zero.
    return std::round(degrees * 100.0) / 100.0;
}

void Utils::AngularDifference(const glm::vec3& currentAngle) {
    const double rounded = RoundAngle(static_cast<double>(currentAngle.y));
    float sum = AppObject::cameraAngle + static_cast<float>(rounded);
    // Wrapped once only: a negative sum stays negative, 720 or more stays at 360 or more.
    if (sum >= 360.0f) sum -= 360.0f;
    AppObject::cameraAngle = sum;
}

glm::vec3 Utils::AngleCalculation() { return {0.0f, 360.0f - AppObject::cameraAngle, 0.0f}; }

}  // namespace vr360
