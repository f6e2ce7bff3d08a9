// Crash safety of installs and removals: the real `vr360 install` and `vr360 remove`, against
// the real vr360-server, are killed (SIGKILL, through VR360_KILL_AT_STEP) at each write, flush
// and rename in turn. After a restart (the next library command) the content is either whole
// or absent, no staging is left, and the earlier install is untouched.

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/MediaFiles.h"
#include "support/PackageFixtures.h"
#include "support/RunProcess.h"
#include "support/ServerProcess.h"

namespace vr360 {
namespace {

namespace fs = std::filesystem;
using test::ZipEntry;
using test::RandomBytes;
using test::ReadAll;

constexpr int kKilledExit = 128 + 9;
// More steps than any install here takes; a run that is not killed ends the walk.
constexpr int kMostSteps = 200;

// Every path under `root`, directories ending in "/", with the bytes of the files.
std::map<std::string, std::string> Tree(const fs::path& root) {
    std::map<std::string, std::string> files;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const std::string name = fs::relative(it->path(), root).string();
        if (it->is_directory() && !it->is_symlink()) {
            files[name + "/"] = "";
        } else {
            files[name] = ReadAll(it->path());
        }
    }
    return files;
}

class KillTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        setupError.clear();
        catalogue = new test::TempDir();
        catalogue->Write("small.mp4", test::MovieBytes("tiny movie"));
        // A tour of a few photos in two directories: several files, blocks and directories.
        test::WriteZip(catalogue->Path() / "tour.zip", {{"tour/Slideshow.json", R"({"images":[{"file":"a.jpg"}]})"},
                                                         {"tour/a.jpg", RandomBytes(70'000, 1)},
                                                         {"tour/spots/a.json", "[]"},
                                                         {"tour/b.jpg", RandomBytes(4'000, 2), ZipEntry::Kind::File, true}});
        catalogue->Write("catalogue.json", R"({"channels":[{"channel_id":"1","title":"Kill","disp_order":"1","contents":[
            {"content_id":"small","title":"Small","play_type":"video","download_url":"small.mp4","container":"box"},
            {"content_id":"tour","title":"Tour","play_type":"virtualtour","download_url":"tour.zip","container":"box"}]}]})");
        server = new test::ServerProcess();
        if (!server->Start(catalogue->Path())) setupError = "the server did not start: " + server->Error();
    }
    static void TearDownTestSuite() {
        delete server;
        delete catalogue;
    }
    void SetUp() override {
        ASSERT_TRUE(setupError.empty()) << setupError;
        data = mRoot.Path() / "data";
    }

    test::ProcessResult Run(const std::vector<std::string>& words, int killAtStep = 0) const {
        std::vector<std::string> args;
        if (killAtStep > 0) args.push_back("VR360_KILL_AT_STEP=" + std::to_string(killAtStep));
        args.push_back(test::BuildArtifact("src/vr360").string());
        args.insert(args.end(), words.begin(), words.end());
        args.insert(args.end(), {"--data-dir", data.string(), "--backend", server->BaseUrl(), "--app-key", server->AppKey(),
                                 "--channel", "1"});
        if (words[0] != "install") args.resize(args.size() - 2);  // --channel is install's alone
        return test::RunProcess("/usr/bin/env", args);
    }
    fs::path Contents() const { return data / "Downlords"; }

    // The content directories and anything else in "Downlords" after a restart (a library
    // command, which sweeps leftovers).
    std::vector<std::string> AfterRestart() const {
        const test::ProcessResult listed = Run({"installed"});
        EXPECT_EQ(listed.exitCode, 0) << listed.output;
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(Contents())) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    static inline test::TempDir* catalogue = nullptr;
    static inline test::ServerProcess* server = nullptr;
    static inline std::string setupError;
    test::TempDir mRoot;
    fs::path data;
};

TEST_F(KillTest, AnInstallKilledAtAnyStepIsWhollyInstalledOrAbsentAfterARestart) {
    ASSERT_EQ(Run({"install", "small"}).exitCode, 0);
    const std::map<std::string, std::string> small = Tree(Contents() / "small");
    // What a whole install of the tour is, from one run that nothing stops.
    ASSERT_EQ(Run({"install", "tour"}).exitCode, 0);
    const std::map<std::string, std::string> whole = Tree(Contents() / "tour");
    ASSERT_EQ(Run({"remove", "tour"}).exitCode, 0);

    int killed = 0;
    int installedAfterKill = 0;
    for (int step = 1; step <= kMostSteps; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        const test::ProcessResult r = Run({"install", "tour"}, step);
        if (r.exitCode == 0) break;  // the install took fewer steps: every one was tried
        ASSERT_EQ(r.exitCode, kKilledExit) << r.output;
        ++killed;
        const std::vector<std::string> names = AfterRestart();
        EXPECT_EQ(Tree(Contents() / "small"), small);
        if (names == std::vector<std::string>{"small", "tour"}) {
            ++installedAfterKill;
            EXPECT_EQ(Tree(Contents() / "tour"), whole) << r.output;
            ASSERT_EQ(Run({"remove", "tour"}).exitCode, 0);
        } else {
            EXPECT_EQ(names, std::vector<std::string>{"small"}) << r.output;
        }
    }
    // Every step of the download, the extraction, the record and the commit was reached, and
    // a kill after the rename left the content installed.
    EXPECT_GT(killed, 10);
    EXPECT_GT(installedAfterKill, 0);
    EXPECT_LT(killed, kMostSteps) << "the install never ran to its end";
    // After all that, an install runs to its end as on a fresh disk.
    ASSERT_EQ(Run({"install", "tour"}).exitCode, 0);
    EXPECT_EQ(Tree(Contents() / "tour"), whole);
}

TEST_F(KillTest, ARemovalKilledAtAnyStepLeavesTheContentWholeOrGone) {
    ASSERT_EQ(Run({"install", "small"}).exitCode, 0);
    const std::map<std::string, std::string> small = Tree(Contents() / "small");
    for (int step = 1; step <= kMostSteps; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        if (!fs::exists(Contents() / "tour")) {
            ASSERT_EQ(Run({"install", "tour"}).exitCode, 0);
        }
        const std::map<std::string, std::string> whole = Tree(Contents() / "tour");
        const test::ProcessResult r = Run({"remove", "tour"}, step);
        if (r.exitCode == 0) break;
        ASSERT_EQ(r.exitCode, kKilledExit) << r.output;
        const std::vector<std::string> names = AfterRestart();
        EXPECT_EQ(Tree(Contents() / "small"), small);
        if (names == std::vector<std::string>{"small", "tour"}) {
            EXPECT_EQ(Tree(Contents() / "tour"), whole);
        } else {
            EXPECT_EQ(names, std::vector<std::string>{"small"}) << r.output;
        }
    }
}

}  // namespace
}  // namespace vr360
