/*
 * Creates a uniquely named directory, fills it with files on request, and deletes the whole tree
 * on destruction.
 */
#include "support/TempDir.h"

#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace vr360::test {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vr360-test-XXXXXX").string();
    // mkdtemp replaces the X's inside the string itself, so `pattern` then holds the real name.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary directory");
    mPath = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(mPath, ignored);
}

std::filesystem::path TempDir::Write(const std::string& relative, const std::string& content) const {
    const std::filesystem::path path = mPath / relative;
    // Lets `relative` name subdirectories that do not exist yet.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    return path;
}

// A file that cannot be opened reads as an empty string.
std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace vr360::test
