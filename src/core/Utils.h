#pragma once
// Utils: operations the scenes share. The platform's reachability state, file and directory
// tests, directory creation and removal, reading an image file into a texture, and the two
// angle operations that keep the camera heading in AppObject::cameraAngle(). No state of its own.
//
// Errors: IsCreateDirectory, DeleteDirectory, ReadPngFile and ReadTexture come in two forms.
// The plain form throws std::filesystem::filesystem_error when the file system fails (callers
// test IsExists first). The form with a std::error_code never throws: it sets the code, writes a
// log line naming the operation and the path, and answers a safe value (false, an empty byte
// array, a blank texture of the size asked for). Code in frame tasks and jobs uses that form: a
// full disk or a read-only directory is an ordinary event there, not a reason to end the task.
// The other operations do not fail. Bytes that are no decodable image leave the texture of
// ReadTexture blank at the size asked for (and log a line).
//
// Threads: main thread only (ReadPngFile also from a job: it touches no shared state).

#include <cstdint>
#include <optional>
#include <string>
#include <system_error>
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
    // False when the directory could not be made (`ec` says why); `ec` is cleared otherwise.
    static bool IsCreateDirectory(const std::optional<std::string>& path, std::error_code& ec);
    static TexturePtr ReadTexture(const std::string& path, std::int32_t width, std::int32_t height);
    // A blank texture of `width` by `height` when the file cannot be read (`ec` says why).
    static TexturePtr ReadTexture(const std::string& path, std::int32_t width, std::int32_t height,
                                  std::error_code& ec);
    static std::vector<std::uint8_t> ReadPngFile(const std::string& path);
    // Empty when the file cannot be read (`ec` says why; an empty file leaves `ec` clear).
    static std::vector<std::uint8_t> ReadPngFile(const std::string& path, std::error_code& ec);
    static void DeleteDirectory(const std::optional<std::string>& path);
    // Removes what it can; `ec` says why the rest stayed.
    static void DeleteDirectory(const std::optional<std::string>& path, std::error_code& ec);
    static void AngularDifference(const glm::vec3& currentAngle);
    static glm::vec3 AngleCalculation();

    // The y angle rounded to 2 decimal places, halves away from zero (0.125 → 0.13).
    static double RoundAngle(double degrees);
};

}  // namespace vr360
