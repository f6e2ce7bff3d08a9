// vr360-bench-jpeg write WIDTH HEIGHT FILE    a photo-like JPEG (gradients, edges and grain), q90 4:2:0
// vr360-bench-jpeg decode FILE [MAX_SIDE]      reads FILE and decodes it to RGBA pixels as the app
//                                              does (DecodeImage, default limit the texture cap);
//                                              prints the decoded size
#include <turbojpeg.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "engine/render/GpuContext.h"
#include "engine/render/PixelImage.h"

namespace {

// Builds the whole picture in memory, compresses it in one call and writes the result to disk. It
// returns the exit status: 1 when encoding fails or the output stream is in a failed state.
int Write(int width, int height, const char* file) {
    std::vector<unsigned char> rgb(static_cast<std::size_t>(width) * height * 3);
    // A fixed seed makes the grain, and so the pixels, the same in each run for a given size.
    std::uint32_t seed = 12345;
    for (int y = 0; y < height; ++y) {
        unsigned char* row = &rgb[static_cast<std::size_t>(y) * width * 3];
        for (int x = 0; x < width; ++x) {
            // Linear congruential step; unsigned arithmetic wraps modulo 2^32, so the overflow is
            // well defined.
            seed = seed * 1664525u + 1013904223u;
            // Takes bits 24 to 27, since the low bits of such a generator repeat after short
            // periods. Values 0..15 become -8..7.
            const int grain = static_cast<int>((seed >> 24) & 15) - 8;
            // Cells are 97 by 61 pixels, and those whose column and row numbers add up to a
            // multiple of 5 are striped: on the top row x = 0..96 is, x = 97 is not, and x = 485
            // (column 5) is again.
            const bool stripe = ((x / 97) + (y / 61)) % 5 == 0;  // hard edges, as buildings give
            const int r = (x * 255 / width) + grain + (stripe ? 40 : 0);
            const int g = (y * 255 / height) + grain;
            const int b = ((x + y) * 255 / (width + height)) - grain + (stripe ? -30 : 0);
            // Grain and stripe can push a channel out of range, for example 250 + 7 + 40 = 297,
            // and the cast alone would wrap it to 41.
            row[x * 3 + 0] = static_cast<unsigned char>(std::clamp(r, 0, 255));
            row[x * 3 + 1] = static_cast<unsigned char>(std::clamp(g, 0, 255));
            row[x * 3 + 2] = static_cast<unsigned char>(std::clamp(b, 0, 255));
        }
    }
    tjhandle handle = tjInitCompress();
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    // A null buffer with size 0 lets the library allocate the output, which is why it is released
    // with tjFree. The pitch of 0 means tightly packed rows of width * 3 bytes.
    if (!handle || tjCompress2(handle, rgb.data(), width, 0, height, TJPF_RGB, &jpeg, &size, TJSAMP_420, 90, 0) != 0) {
        std::fprintf(stderr, "vr360-bench-jpeg: cannot encode: %s\n", tjGetErrorStr2(handle));
        return 1;
    }
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(jpeg), static_cast<std::streamsize>(size));
    tjFree(jpeg);
    tjDestroy(handle);
    return out ? 0 : 1;
}

int Decode(const char* file, int maxSide) {
    // Opening at the end makes tellg give the file size. A failed open gives -1, which the max
    // turns into an empty buffer.
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::max<std::streamoff>(0, in.tellg())));
    // Without this the read would start at the end of the file and get nothing.
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    std::string error;
    const auto image = vr360::DecodeImage(bytes, maxSide, &error);
    if (!image) {
        std::fprintf(stderr, "vr360-bench-jpeg: %s\n", error.c_str());
        return 1;
    }
    std::printf("%dx%d\n", image->width, image->height);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "write") == 0) return Write(std::atoi(argv[2]), std::atoi(argv[3]), argv[4]);
    if ((argc == 3 || argc == 4) && std::strcmp(argv[1], "decode") == 0)
        return Decode(argv[2], argc == 4 ? std::atoi(argv[3]) : vr360::GpuContext::kTextureSideCap);
    std::fprintf(stderr, "usage: vr360-bench-jpeg write WIDTH HEIGHT FILE | decode FILE [MAX_SIDE]\n");
    return 2;
}
