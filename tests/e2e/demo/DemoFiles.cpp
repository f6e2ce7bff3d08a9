/*
 * Reads generated files into byte strings and inspects JPEGs through TurboJPEG, so that tests can
 * compare contents as plain values. DecodeJpegRgb takes its buffer size from JpegSize, and each
 * call opens and destroys its own decompressor, so no state is shared.
 */
#include "DemoFiles.h"

#include <fstream>
#include <sstream>

#include <turbojpeg.h>

namespace vr360::test {

namespace fs = std::filesystem;

std::string ReadBytes(const fs::path& file) {
    // A file that cannot be opened gives an empty string, just like an empty file.
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::map<std::string, std::string> FilesUnder(const fs::path& root) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file()) files[fs::relative(entry.path(), root).string()] = ReadBytes(entry.path());
    return files;
}

std::optional<std::pair<int, int>> JpegSize(const std::string& bytes) {
    tjhandle handle = tjInitDecompress();
    int width = 0, height = 0, subsampling = 0, colourspace = 0;
    const int rc = tjDecompressHeader3(handle, reinterpret_cast<const unsigned char*>(bytes.data()),
                                       static_cast<unsigned long>(bytes.size()), &width, &height, &subsampling, &colourspace);
    // Destroyed before the result is checked, so a bad header leaks no handle.
    tjDestroy(handle);
    if (rc != 0) return std::nullopt;
    return std::make_pair(width, height);
}

std::string DecodeJpegRgb(const std::string& bytes, int& width, int& height) {
    const auto size = JpegSize(bytes);
    if (!size) return {};
    width = size->first;
    height = size->second;
    // Widened before multiplying, so the product is not computed in int; 1024 x 512 needs
    // 1,572,864 bytes.
    std::string rgb(static_cast<std::size_t>(width) * height * 3, '\0');
    tjhandle handle = tjInitDecompress();
    // Pitch 0 means rows without padding, so pixel (x, y) starts at (y * width + x) * 3.
    const int rc = tjDecompress2(handle, reinterpret_cast<const unsigned char*>(bytes.data()),
                                 static_cast<unsigned long>(bytes.size()), reinterpret_cast<unsigned char*>(rgb.data()),
                                 width, 0, height, TJPF_RGB, 0);
    tjDestroy(handle);
    return rc == 0 ? rgb : std::string();
}

}  // namespace vr360::test
