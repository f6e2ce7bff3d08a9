// Every entry point of vr360 sets up the data paths from --data-dir (or $XDG_DATA_HOME) before
// it runs: the window app and the subcommands alike, so the library commands find the same
// "Downlords" the scenes use.

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/App.h"
#include "core/Constants.h"
#include "engine/Engine.h"
#include "support/RunProcess.h"
#include "support/ServerProcess.h"

namespace vr360 {
namespace {

namespace fs = std::filesystem;

class SubcommandDataPaths : public ::testing::Test {
protected:
    // A failed shared set-up is kept here and fails each test in SetUp: an assertion in
    // SetUpTestSuite would only skip the tests, and the run would still pass.
    static void SetUpTestSuite() {
        setupError.clear();
        catalogue = new test::TempDir();
        catalogue->Write("catalogue.json", R"({"channels":[
            {"channel_id":"3","title":"Only","summary":"s","disp_order":"1","contents":[
               {"content_id":"31","title":"Movie","play_type":"video","disp_order":"1","container":"c"}]}]})");
        server = new test::ServerProcess();
        if (!server->Start(catalogue->Path())) setupError = "the server did not start: " + server->Error();
    }
    void SetUp() override { ASSERT_TRUE(setupError.empty()) << setupError; }
    static void TearDownTestSuite() {
        delete server;
        delete catalogue;
    }
    void TearDown() override { unsetenv("XDG_DATA_HOME"); }

    test::ProcessResult Run(std::vector<std::string> args) {
        args.insert(args.end(), {"--backend", server->BaseUrl(), "--app-key", server->AppKey()});
        return test::RunProcess(test::BuildArtifact("src/vr360"), args);
    }

    static inline test::TempDir* catalogue = nullptr;
    static inline test::ServerProcess* server = nullptr;
    static inline std::string setupError;
    test::TempDir mRoot;
};

struct Command {
    const char* label;
    std::vector<std::string> args;
    int exitCode;  // with a usable data directory
};

const std::vector<Command> kCommands{
    {"channels", {"channels"}, 0},
    {"contents", {"contents", "3", "--json"}, 0},
    {"installed", {"installed"}, 0},
};

TEST_F(SubcommandDataPaths, EachSubcommandMakesTheDataDirectoryItIsGiven) {
    for (const Command& c : kCommands) {
        SCOPED_TRACE(c.label);
        const fs::path flagDir = mRoot.Path() / c.label / "by-flag" / "data";
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--data-dir", flagDir.string()});
        const test::ProcessResult byFlag = Run(args);
        EXPECT_EQ(byFlag.exitCode, c.exitCode) << byFlag.output;
        EXPECT_TRUE(fs::is_directory(flagDir)) << byFlag.output;

        const fs::path xdg = mRoot.Path() / c.label / "xdg";
        setenv("XDG_DATA_HOME", xdg.c_str(), 1);
        const test::ProcessResult byEnv = Run(c.args);
        unsetenv("XDG_DATA_HOME");
        EXPECT_EQ(byEnv.exitCode, c.exitCode) << byEnv.output;
        EXPECT_TRUE(fs::is_directory(xdg / "vr360")) << byEnv.output;
    }
}

TEST_F(SubcommandDataPaths, AnUnusableDataDirectoryStopsEverySubcommandBeforeItRuns) {
    const fs::path file = mRoot.Write("not-a-directory", "x");
    for (const Command& c : kCommands) {
        SCOPED_TRACE(c.label);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--data-dir", file.string()});
        const test::ProcessResult r = Run(args);
        EXPECT_EQ(r.exitCode, 1) << r.output;
        EXPECT_NE(r.output.find("vr360: cannot use the data directory " + file.string()), std::string::npos)
            << r.output;
        // It stopped before asking the backend: no table, no records.
        EXPECT_EQ(r.output.find("Only"), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find("Movie"), std::string::npos) << r.output;
    }
}

// In the process itself: the download path the library commands build on is the --data-dir
// (given with a trailing separator), and the subcommand's engine goes with it.
TEST_F(SubcommandDataPaths, TheDownloadPathIsTheDataDirectoryInASubcommand) {
    const fs::path dir = mRoot.Path() / "in-process";
    fs::create_directories(dir / Constants::CONTENTS_DIR / "77");
    std::vector<std::string> words{"vr360", "installed", "--data-dir", dir.string() + "/"};
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    testing::internal::CaptureStdout();
    const int code = RunApp(static_cast<int>(argv.size()), argv.data());
    const std::string listed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(code, 0);
    EXPECT_NE(listed.find("77"), std::string::npos) << listed;
    EXPECT_FALSE(Engine::HasCurrent());
}

}  // namespace
}  // namespace vr360
