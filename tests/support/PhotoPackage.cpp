/*
 * Generates pictures in memory, as raw pixels, PNG or JPEG, and writes them into a package
 * directory. The JPEG makers fill a tightly packed RGB buffer and share EncodeJpeg. PhotoColour
 * and PhotoNumberOf are the two directions of one mapping: PhotoPackage::Photo paints a file in
 * the colour of its number, and a test turns a colour it sees back into that number.
 */
#include "support/PhotoPackage.h"

#include <algorithm>
#include <fstream>
#include <limits>
#include <stdexcept>

#include <turbojpeg.h>

namespace vr360::test {

namespace {

// Needs width * height * 3 bytes in `pixels`, with no padding between rows.
std::vector<std::uint8_t> EncodeJpeg(const std::vector<std::uint8_t>& pixels, int width, int height) {
    tjhandle handle = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // With `out` null TurboJPEG allocates the buffer itself, hence tjFree below. TJSAMP_444 keeps
    // colour at full resolution and 95 is a high quality, so colours come through nearly
    // unchanged.
    const int rc = tjCompress2(handle, const_cast<std::uint8_t*>(pixels.data()), width, 0, height, TJPF_RGB, &out, &size, TJSAMP_444, 95, 0);
    std::vector<std::uint8_t> bytes;
    if (rc == 0) bytes.assign(out, out + size);
    tjFree(out);
    tjDestroy(handle);
    if (bytes.empty()) throw std::runtime_error("JPEG encoding failed");
    return bytes;
}

}  // namespace

PixelImage SolidImage(int width, int height, glm::u8vec3 rgb) {
    PixelImage image;
    image.width = width;
    image.height = height;
    // The cast makes the whole product a size_t, so a large picture does not overflow int.
    image.rgba.resize(static_cast<std::size_t>(width) * height * 4);
    for (std::size_t i = 0; i < image.rgba.size(); i += 4) {
        image.rgba[i] = rgb.r;
        image.rgba[i + 1] = rgb.g;
        image.rgba[i + 2] = rgb.b;
        image.rgba[i + 3] = 255;
    }
    return image;
}

std::string SolidPng(int width, int height, glm::u8vec3 rgb) {
    const std::vector<std::uint8_t> png = EncodePng(SolidImage(width, height, rgb));
    return std::string(png.begin(), png.end());
}

std::vector<std::uint8_t> SolidJpeg(int width, int height, glm::ivec3 rgb) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 3);
    for (std::size_t i = 0; i < pixels.size(); i += 3) {
        pixels[i] = static_cast<std::uint8_t>(rgb.r);
        pixels[i + 1] = static_cast<std::uint8_t>(rgb.g);
        pixels[i + 2] = static_cast<std::uint8_t>(rgb.b);
    }
    return EncodeJpeg(pixels, width, height);
}

std::vector<std::uint8_t> PatternJpeg(int width, int height, glm::ivec3 rgb) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 3);
    // The rows use the same cell, which is 30 degrees of elevation only for a picture twice as
    // wide as high: 1200x600 gives cells of 100 pixels both ways. The width must be at least 12,
    // or the cell is 0 and the remainders below divide by zero.
    const int cell = width / 12;  // 30 degrees of heading
    for (int y = 0; y < height; ++y) {
        // Runs from 0 in the top row to 1 in the bottom row, so the height must be at least 2. A
        // channel of 200 becomes 200 * 0.7 + 102 = 242 at the top, stays 200 at the horizon and
        // falls to 70 at the bottom.
        const float t = static_cast<float>(y) / static_cast<float>(height - 1);
        // Light sky at the top, the photo's colour at the horizon, dark ground below.
        const float shade = t < 0.5f ? 1.0f - 0.6f * (0.5f - t) : 1.0f - 1.3f * (t - 0.5f);
        for (int x = 0; x < width; ++x) {
            const bool grid = (x % cell) < 2 || (y % cell) < 2;
            std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 3];
            for (int c = 0; c < 3; ++c) {
                const float sky = t < 0.5f ? 255.0f * (0.5f - t) * 0.8f : 0.0f;
                float v = rgb[c] * shade + sky;
                // Pulls the lines halfway towards 240: a ground value of 70 becomes 155, and 200
                // becomes 220.
                if (grid) v = v * 0.5f + 120.0f;
                p[c] = static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f));
            }
        }
    }
    return EncodeJpeg(pixels, width, height);
}

glm::ivec3 PhotoColour(int n) {
    static const glm::ivec3 kColours[] = {{230, 30, 30}, {30, 200, 40}, {30, 60, 230}, {230, 220, 30},
                                          {200, 40, 220}, {30, 210, 220}, {240, 140, 20}, {120, 120, 120}};
    // Numbers start at 1 and repeat after eight, so photo 9 looks like photo 1. A number below 1
    // would index before the table.
    return kColours[(n - 1) % 8];
}

// Compares squared distances, which order the colours as the real ones would and need no root.
int PhotoNumberOf(glm::ivec3 rgb) {
    int best = 0;
    int bestDistance = std::numeric_limits<int>::max();
    for (int n = 1; n <= 8; ++n) {
        const glm::ivec3 d = PhotoColour(n) - rgb;
        const int distance = d.x * d.x + d.y * d.y + d.z * d.z;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = n;
        }
    }
    // The limit of 40 leaves room for small shifts from JPEG coding or drawing. Black is more than
    // 200 from the nearest colour and gives 0.
    return bestDistance < 40 * 40 ? best : 0;
}

PhotoPackage::PhotoPackage(std::filesystem::path dir) : mDir(std::move(dir)) { std::filesystem::create_directories(mDir); }

// Returns the name relative to Dir(), and a second call with the same number replaces the file.
std::string PhotoPackage::Photo(int n, int width, int height) {
    const std::string name = "p" + std::to_string(n) + ".jpg";
    WriteBytes(name, SolidJpeg(width, height, PhotoColour(n)));
    return name;
}

void PhotoPackage::Write(const std::string& name, const std::string& content) const {
    // `name` may contain subdirectories, which an output stream would not create.
    std::filesystem::create_directories((mDir / name).parent_path());
    std::ofstream(mDir / name, std::ios::binary) << content;
}

void PhotoPackage::WriteBytes(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
    std::filesystem::create_directories((mDir / name).parent_path());
    std::ofstream out(mDir / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace vr360::test
