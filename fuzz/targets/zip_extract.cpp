// Zip extraction on any archive bytes, into a fresh staging directory as the installer uses
// it. After each input the whole work directory is walked with lstat: everything created lies
// inside the staging directory, is a plain file or a directory (no symbolic link, FIFO or
// device), and a successful result counts exactly the files and bytes found on disk. Half the
// inputs meet a staging directory that already holds a link out of it, which must never be
// written through.

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <zip.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>

#include "FuzzSupport.h"
#include "engine/storage/ZipExtractor.h"

namespace {

namespace fs = std::filesystem;

// One work directory per process (parallel jobs each have their own): the archive, the
// staging directory and a sibling that must stay empty.
const fs::path& WorkDir() {
    static const fs::path dir = [] {
        std::string pattern = (fs::temp_directory_path() / "vr360-fuzz-zip-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        static std::string made = pattern;
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(made, ec);
        });
        return fs::path(pattern);
    }();
    return dir;
}

struct Found {
    std::size_t files = 0;
    std::uint64_t bytes = 0;
};

// Walks `dir` without following anything; every entry must be a directory or a regular file
// (but `allowedLink`, a link that was there before).
void Walk(const std::string& dir, Found& found, int depth, const std::string& allowedLink) {
    FUZZ_CHECK(depth < 512);
    DIR* stream = ::opendir(dir.c_str());
    FUZZ_CHECK(stream != nullptr);
    while (dirent* entry = ::readdir(stream)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        const std::string path = dir + "/" + name;
        struct stat info {};
        FUZZ_CHECK(::lstat(path.c_str(), &info) == 0);
        if (S_ISLNK(info.st_mode) && path == allowedLink) continue;
        FUZZ_CHECK(!S_ISLNK(info.st_mode));
        FUZZ_CHECK(S_ISDIR(info.st_mode) || S_ISREG(info.st_mode));
        if (S_ISDIR(info.st_mode)) {
            Walk(path, found, depth + 1, allowedLink);
        } else {
            ++found.files;
            found.bytes += static_cast<std::uint64_t>(info.st_size);
        }
    }
    ::closedir(stream);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vr360;
    fuzz::QuietLog();
    const fs::path& work = WorkDir();
    const fs::path archive = work / "package.zip";
    const fs::path staging = work / "staging";
    const fs::path outside = work / "outside";
    fs::create_directories(outside);
    {
        std::ofstream out(archive, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        FUZZ_CHECK(out.good());
    }

    // Inputs of odd length find the staging directory already there, holding a link "pkg"
    // to the sibling: an entry under "pkg/" must replace the link, never write through it.
    const bool linked = size % 2 == 1;
    if (linked) {
        fs::create_directories(staging);
        fs::create_directory_symlink(outside, staging / "pkg");
    }

    ZipExtractOptions options;
    options.maxTotalBytes = 8u << 20;
    const ZipExtractResult result = ZipExtractor::Extract(archive, staging, options);
    FUZZ_CHECK(result.ok == result.error.empty());

    // Nothing but the three names in the work directory, and nothing in the sibling.
    for (const auto& entry : fs::directory_iterator(work)) {
        const auto name = entry.path().filename();
        FUZZ_CHECK(name == "package.zip" || name == "staging" || name == "outside");
    }
    FUZZ_CHECK(fs::is_empty(outside));
    struct stat info {};
    if (::lstat(staging.c_str(), &info) == 0) {
        FUZZ_CHECK(S_ISDIR(info.st_mode));
        Found found;
        Walk(staging.string(), found, 0, linked ? (staging / "pkg").string() : std::string());
        if (result.ok) {
            FUZZ_CHECK(found.files == result.filesWritten);
            FUZZ_CHECK(found.bytes == result.bytesWritten);
        }
        FUZZ_CHECK(found.bytes <= *options.maxTotalBytes);
    } else {
        FUZZ_CHECK(!result.ok);
    }
    std::error_code ec;
    fs::remove_all(staging, ec);
    FUZZ_CHECK(!ec);
    return 0;
}
