#pragma once
// TempDir: a fresh directory under the system's temporary directory, removed with everything in
// it when the object goes.

#include <filesystem>
#include <string>

namespace vr360::test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return mPath; }
    // Writes `content` to Path()/relative, making parent directories.
    std::filesystem::path Write(const std::string& relative, const std::string& content) const;

private:
    std::filesystem::path mPath;
};

// The bytes of the file at `path`; empty when it cannot be read.
std::string ReadAll(const std::filesystem::path& path);

}  // namespace vr360::test
