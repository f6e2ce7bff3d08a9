#pragma once
// Test packages of the photo players, written the way an installed package lies on disk: JPEG
// photos of one solid colour each (so a test can tell from the sphere's texture which photo is
// on view), manifests, and a WAV for the music. Also the pictures of one colour that other tests
// draw or serve (textures, thumbnails).

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <glm/gtc/type_precision.hpp>
#include <glm/vec3.hpp>

#include "engine/render/PixelImage.h"

namespace vr360::test {

// An opaque `width` × `height` picture of one colour.
PixelImage SolidImage(int width, int height, glm::u8vec3 rgb);
// The same picture as PNG bytes.
std::string SolidPng(int width, int height, glm::u8vec3 rgb);

// JPEG bytes of a `width` × `height` image of one colour.
std::vector<std::uint8_t> SolidJpeg(int width, int height, glm::ivec3 rgb);

// JPEG bytes of an equirectangular test photo: a sky-to-ground gradient tinted by `rgb`, with a
// grid line every 30 degrees of heading and elevation, for screenshots that show the sphere.
std::vector<std::uint8_t> PatternJpeg(int width, int height, glm::ivec3 rgb);

// Colour of photo number `n` (1-based) of the generated packages: far apart from each other.
glm::ivec3 PhotoColour(int n);
// The photo number whose colour is nearest `rgb` (0 when none is near: a blank texture).
int PhotoNumberOf(glm::ivec3 rgb);

class PhotoPackage {
public:
    explicit PhotoPackage(std::filesystem::path dir);
    const std::filesystem::path& Dir() const { return mDir; }
    // "p<n>.jpg" in PhotoColour(n).
    std::string Photo(int n, int width = 64, int height = 32);
    void Write(const std::string& name, const std::string& content) const;
    void WriteBytes(const std::string& name, const std::vector<std::uint8_t>& bytes) const;

private:
    std::filesystem::path mDir;
};

}  // namespace vr360::test
