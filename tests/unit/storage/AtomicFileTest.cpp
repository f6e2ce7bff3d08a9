#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/Log.h"
#include "engine/storage/AtomicFile.h"
#include "support/TempDir.h"

namespace vr360 {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> Listing(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Makes write() fail past `bytes` per file, as a full disk does (root ignores permissions, not
// this limit).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &mOld);
        mOldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = mOld;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &mOld);
        std::signal(SIGXFSZ, mOldHandler);
    }

private:
    rlimit mOld{};
    void (*mOldHandler)(int) = nullptr;
};

TEST(AtomicFile, WritesAndReplacesWholeFilesLeavingNothingElse) {
    test::TempDir dir;
    const fs::path file = dir.Path() / "thumb.png";
    const std::vector<std::uint8_t> bytes = {0, 1, 2, 0, 255, '\n'};
    ASSERT_FALSE(AtomicFile::Write(file, bytes));
    EXPECT_EQ(ReadAll(file), std::string("\0\1\2\0\xff\n", 6));
    ASSERT_FALSE(AtomicFile::Write(file, std::string_view("shorter")));
    EXPECT_EQ(ReadAll(file), "shorter");
    ASSERT_FALSE(AtomicFile::Write(file, std::string_view()));
    EXPECT_EQ(ReadAll(file), "");
    EXPECT_EQ(Listing(dir.Path()), std::vector<std::string>{"thumb.png"});
}

struct FailureCase {
    const char* label;
    std::function<fs::path(const test::TempDir&)> prepare;  // returns the target
    bool oldFileStays;                                      // a previous "old" content survives
    rlim_t sizeLimit;                                       // 0: none
};

TEST(AtomicFile, FailuresAreValuesWithALogLineAndLeaveTheOldFile) {
    const FailureCase cases[] = {
        {"directory missing", [](const test::TempDir& d) { return d.Path() / "missing" / "f"; }, false, 0},
        {"parent is a file",
         [](const test::TempDir& d) {
             d.Write("plain", "x");
             return d.Path() / "plain" / "f";
         },
         false, 0},
        {"target is a directory",
         [](const test::TempDir& d) {
             fs::create_directories(d.Path() / "f" / "inside");
             return d.Path() / "f";
         },
         false, 0},
        {"disk full while writing",
         [](const test::TempDir& d) {
             d.Write("f", "old");
             return d.Path() / "f";
         },
         true, 4096},
        {"no file name", [](const test::TempDir& d) { return d.Path() / ""; }, false, 0},
    };
    const std::string big(64 * 1024, 'n');
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.label);
        test::TempDir dir;
        const fs::path target = c.prepare(dir);
        const std::vector<std::string> before = Listing(dir.Path());
        Log::ClearHistory();
        std::error_code ec;
        {
            std::optional<FileSizeLimit> limit;
            if (c.sizeLimit) limit.emplace(c.sizeLimit);
            ec = AtomicFile::Write(target, std::string_view(big));
        }
        EXPECT_TRUE(ec);
        EXPECT_TRUE(Log::Contains("AtomicFile: cannot")) << c.label;
        EXPECT_EQ(Listing(dir.Path()), before);  // no temporary file left behind
        if (c.oldFileStays) {
            EXPECT_EQ(ReadAll(target), "old");
        }
    }
}

TEST(AtomicFile, WritersOfTheSameFileAtOnceEachWriteWholeFiles) {
    test::TempDir dir;
    const fs::path file = dir.Path() / "cache.bin";
    std::vector<std::string> contents;
    for (char c = 'a'; c < 'a' + 6; ++c) contents.push_back(std::string(256 * 1024, c));
    std::vector<std::thread> writers;
    std::atomic<int> failures{0};
    for (const std::string& content : contents) {
        writers.emplace_back([&file, &content, &failures] {
            for (int i = 0; i < 5; ++i) {
                if (AtomicFile::Write(file, std::string_view(content))) ++failures;
            }
        });
    }
    for (std::thread& writer : writers) writer.join();
    EXPECT_EQ(failures, 0);
    const std::string result = ReadAll(file);
    EXPECT_NE(std::find(contents.begin(), contents.end(), result), contents.end()) << "a mix of writers";
    EXPECT_EQ(Listing(dir.Path()), std::vector<std::string>{"cache.bin"});
}

}  // namespace
}  // namespace vr360
