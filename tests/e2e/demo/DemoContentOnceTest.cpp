// Making the demo catalogue: the same bytes every time, made once and then reused, and never
// taken for finished while half-written (a killed run, a leftover staging directory, a
// directory without the completion marker, or one of another size).

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "DemoFiles.h"
#include "server/demo/DemoContent.h"
#include "support/RunProcess.h"
#include "support/ServerProcess.h"
#include "support/TempDir.h"

namespace vr360 {
namespace {

namespace fs = std::filesystem;
using server::demo::DemoContentOptions;
using server::demo::DemoSize;
using server::demo::EnsureDemoContent;

DemoContentOptions Small(bool owns = false) {
    DemoContentOptions options;
    options.size = DemoSize::Small;
    options.ownsDirectory = owns;
    options.showProgress = false;
    return options;
}

bool IsFinished(const fs::path& dir, DemoSize size = DemoSize::Small) {
    return test::ReadBytes(dir / server::demo::kDemoMarkerFile) == server::demo::DemoMarkerText(size) &&
           fs::is_regular_file(dir / "catalogue.json") && fs::is_regular_file(dir / "videos/harbour-lights.mp4");
}

TEST(DemoContentOnce, TwoRunsGiveTheSameBytes) {
    test::TempDir root;
    ASSERT_TRUE(EnsureDemoContent(root.Path() / "a", Small()).ok);
    // Apart by more than the two seconds of a zip entry's time, so a clock time in any file shows.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    ASSERT_TRUE(EnsureDemoContent(root.Path() / "b", Small()).ok);
    const auto a = test::FilesUnder(root.Path() / "a");
    const auto b = test::FilesUnder(root.Path() / "b");
    ASSERT_GT(a.size(), 20u);
    ASSERT_EQ(a.size(), b.size());
    for (const auto& [name, bytes] : a) {
        ASSERT_TRUE(b.count(name)) << name;
        EXPECT_TRUE(bytes == b.at(name)) << name << " differs between two runs";
    }
}

TEST(DemoContentOnce, ALaterRunReusesTheFinishedCatalogue) {
    test::TempDir root;
    const fs::path dir = root.Path() / "demo";
    const auto first = EnsureDemoContent(dir, Small());
    ASSERT_TRUE(first.ok) << first.error;
    EXPECT_FALSE(first.reused);
    // Something only a second generation would undo.
    const fs::path probe = dir / "videos/harbour-lights.mp4";
    const auto stamp = fs::last_write_time(probe) - std::chrono::hours(24);
    fs::last_write_time(probe, stamp);
    const auto second = EnsureDemoContent(dir, Small());
    ASSERT_TRUE(second.ok) << second.error;
    EXPECT_TRUE(second.reused);
    EXPECT_EQ(fs::last_write_time(probe), stamp);
}

struct HalfWritten {
    const char* label;
    bool ownsDirectory;
    // Prepares `dir` (and its neighbours) as a run that did not finish would leave them.
    void (*prepare)(const fs::path& dir);
    bool expectMade;  // false: refused, and the directory's files are left as they were
};

const HalfWritten kHalfWritten[] = {
    {"a dead run's staging directory next to it", false,
     [](const fs::path& dir) {
         // No process has this id (above the kernel's largest pid).
         const fs::path staging = dir.string() + ".partial-2147483000";
         fs::create_directories(staging / "videos");
         std::ofstream(staging / "catalogue.json") << "{\"channels\": []}";
     },
     true},
    {"the app's own directory without the marker", true,
     [](const fs::path& dir) {
         fs::create_directories(dir);
         std::ofstream(dir / "catalogue.json") << "{\"channels\": []}";
     },
     true},
    {"a catalogue of the other size", false,
     [](const fs::path& dir) {
         fs::create_directories(dir);
         std::ofstream(dir / "catalogue.json") << "{\"channels\": []}";
         std::ofstream(dir / server::demo::kDemoMarkerFile) << server::demo::DemoMarkerText(DemoSize::Full);
     },
     true},
    {"an empty directory", false, [](const fs::path& dir) { fs::create_directories(dir); }, true},
    {"somebody else's files", false,
     [](const fs::path& dir) {
         fs::create_directories(dir);
         std::ofstream(dir / "catalogue.json") << "{\"channels\": []}";
     },
     false},
};

TEST(DemoContentOnce, AHalfWrittenCatalogueIsNeverTakenForFinished) {
    for (const HalfWritten& c : kHalfWritten) {
        SCOPED_TRACE(c.label);
        test::TempDir root;
        const fs::path dir = root.Path() / "demo";
        c.prepare(dir);
        const auto before = fs::exists(dir) ? test::FilesUnder(dir) : std::map<std::string, std::string>{};
        const auto result = EnsureDemoContent(dir, Small(c.ownsDirectory));
        if (c.expectMade) {
            ASSERT_TRUE(result.ok) << result.error;
            EXPECT_FALSE(result.reused);
            EXPECT_TRUE(IsFinished(dir));
            EXPECT_NE(test::ReadBytes(dir / "catalogue.json"), "{\"channels\": []}");
        } else {
            EXPECT_FALSE(result.ok);
            EXPECT_NE(result.error.find("holds no demo catalogue"), std::string::npos) << result.error;
            EXPECT_EQ(test::FilesUnder(dir), before);
        }
        // Nothing is left beside it: no staging or old copies.
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(root.Path())) names.push_back(e.path().filename().string());
        EXPECT_EQ(names, std::vector<std::string>{"demo"});
    }
}

TEST(DemoContentOnce, ARunKilledHalfWayLeavesNothingThatLooksFinished) {
    test::TempDir root;
    const fs::path dir = root.Path() / "demo";
    // The full size takes long enough to be caught half-way.
    const std::string binary = test::ServerProcess::BinaryPath();
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        unsetenv("VR360_DEMO_CONTENT_SIZE");
        execl(binary.c_str(), binary.c_str(), "demo-content", dir.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    const fs::path staging = dir.string() + ".partial-" + std::to_string(pid);
    ASSERT_TRUE(test::WaitUntil([&] { return fs::exists(staging / "videos"); }, std::chrono::seconds(20)));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the run finished before it was killed";

    EXPECT_FALSE(fs::exists(dir)) << "a killed run published its directory";
    EXPECT_TRUE(fs::exists(staging));
    const auto again = EnsureDemoContent(dir, Small());
    ASSERT_TRUE(again.ok) << again.error;
    EXPECT_FALSE(again.reused);
    EXPECT_TRUE(IsFinished(dir));
    EXPECT_FALSE(fs::exists(staging)) << "the dead run's staging directory was not swept";
}

// The number in a staging directory's name can belong to no process seen from here while a run
// still writes there (a reused number, another PID namespace sharing the directory): the run's
// lock on the directory keeps the sweep off it. Once the lock is gone, it is a leftover.
TEST(DemoContentOnce, AStagingDirectoryWhoseRunHoldsItsLockIsNotSwept) {
    test::TempDir root;
    const fs::path dir = root.Path() / "demo";
    const pid_t gone = fork();
    ASSERT_GE(gone, 0);
    if (gone == 0) _exit(0);
    ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
    const fs::path staging = dir.string() + ".partial-" + std::to_string(gone);
    root.Write(staging.filename().string() + "/packages/half.zip", "being written");
    const int lock = ::open(staging.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);

    ASSERT_TRUE(EnsureDemoContent(dir, Small()).ok);
    EXPECT_EQ(test::ReadBytes(staging / "packages/half.zip"), "being written") << "a live run's directory was swept";
    ::close(lock);
    fs::remove_all(dir);
    ASSERT_TRUE(EnsureDemoContent(dir, Small()).ok);
    EXPECT_FALSE(fs::exists(staging)) << "the dead run's staging directory was not swept";
}

TEST(DemoContentOnce, TheCommandWritesThenReuses) {
    test::TempDir root;
    const fs::path dir = root.Path() / "demo";
    const std::string binary = test::ServerProcess::BinaryPath();
    const mode_t savedUmask = ::umask(022);  // the usual one, which the command inherits
    auto first = test::RunProcess(binary, {"demo-content", dir.string(), "--small"}, 120);
    ::umask(savedUmask);
    EXPECT_EQ(first.exitCode, 0) << first.output;
    EXPECT_NE(first.output.find("demo catalogue written to"), std::string::npos) << first.output;
    // Every file is readable by others (nginx's workers run as another user), as a plain write
    // gives it under that umask, and every directory can be entered.
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        const fs::perms perms = entry.status().permissions();
        const fs::perms wanted = entry.is_directory() ? fs::perms::others_read | fs::perms::others_exec
                                                      : fs::perms::others_read;
        EXPECT_EQ(perms & wanted, wanted) << entry.path() << " " << std::oct << static_cast<unsigned>(perms);
        EXPECT_EQ(perms & (fs::perms::group_write | fs::perms::others_write), fs::perms::none) << entry.path();
    }
    auto second = test::RunProcess(binary, {"demo-content", dir.string(), "--small"}, 120);
    EXPECT_EQ(second.exitCode, 0) << second.output;
    EXPECT_NE(second.output.find("demo catalogue already in"), std::string::npos) << second.output;
    EXPECT_TRUE(IsFinished(dir));
    // The server serves what the command wrote.
    test::ServerProcess server;
    EXPECT_TRUE(server.Start(dir)) << server.Error();
    EXPECT_TRUE(server.WaitForLog("catalogue loaded: 4 channels"));
}

TEST(DemoContentOnce, TwoCommandsRacingForOneDirectoryLeaveOneFinishedCatalogue) {
    test::TempDir root;
    const fs::path dir = root.Path() / "demo";
    const std::string binary = test::ServerProcess::BinaryPath();
    test::ProcessResult results[2];
    std::thread other([&] { results[1] = test::RunProcess(binary, {"demo-content", dir.string(), "--small"}, 120); });
    results[0] = test::RunProcess(binary, {"demo-content", dir.string(), "--small"}, 120);
    other.join();
    for (const auto& r : results) EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(IsFinished(dir));
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(root.Path())) names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"demo"});
}

}  // namespace
}  // namespace vr360
