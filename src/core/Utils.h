#pragma once
// Utils: operations the scenes share. The platform's reachability state, file and directory
// tests, directory creation and removal, reading an image file into a texture, and the two
// angle operations that keep the camera heading in AppObject::cameraAngle. No state of its own.
//
// Errors: IsCreateDirectory, DeleteDirectory, ReadPngFile and ReadTexture throw
// std::filesystem::filesystem_error when the file system fails (callers test IsExists first);
// the other operations do not fail. Bytes that are no decodable image leave the texture of
// ReadTexture blank at the size asked for (and log a line).
//
// Threads: main thread only.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/render/Texture.h"

namespace vr360 {

class Utils {
public:
    static bool IsStringEmpty(const std::optional<std::string>& str);
    static bool IsNetWorkConnect();
    static bool IsExists(const std::optional<std::string>& path, bool isFile);
    static bool IsCreateDirectory(const std::optional<std::string>& path);
    static TexturePtr ReadTexture(const std::string& path, std::int32_t width, std::int32_t height);
    static std::vector<std::uint8_t> ReadPngFile(const std::string& path);
    static void DeleteDirectory(const std::optional<std::string>& path);
    static void AngularDifference(const glm::vec3& currentAngle);
    static glm::vec3 AngleCalculation();

    // The y angle rounded to 2 decimal places, halves away from zero (0.125 → 0.13).
    static double RoundAngle(double degrees);
};

}  // namespace vr360
