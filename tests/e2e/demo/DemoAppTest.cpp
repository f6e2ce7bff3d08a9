// `vr360 --demo` end to end, the real binary: it makes the demo catalogue in its data directory
// (once), serves it in-process on loopback and points the app at it, for the window (offscreen,
// scripted) and the library commands alike. And without a display, one clear line.

#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "DemoFiles.h"
#include "support/RunProcess.h"
#include "support/TempDir.h"

namespace vr360 {
namespace {

namespace fs = std::filesystem;

class DemoApp : public ::testing::Test {
protected:
    void SetUp() override { setenv("VR360_DEMO_CONTENT_SIZE", "small", 1); }
    void TearDown() override { unsetenv("VR360_DEMO_CONTENT_SIZE"); }

    test::ProcessResult Run(std::vector<std::string> args, int timeoutSeconds = 120) {
        args.insert(args.end(), {"--data-dir", mData.Path().string()});
        return test::RunProcess(test::BuildArtifact("src/vr360"), args, timeoutSeconds);
    }
    fs::path Catalogue() const { return mData.Path() / "DemoCatalogue"; }

    test::TempDir mData;
};

TEST_F(DemoApp, LibraryCommandsAskTheEmbeddedServer) {
    // --verbose: the log's information lines (the demo's making) on the terminal too.
    auto channels = Run({"--demo", "--verbose", "channels"});
    ASSERT_EQ(channels.exitCode, 0) << channels.output;
    for (const char* title : {"Start here", "Around the world in nine views", "Seasons of Japan"})
        EXPECT_NE(channels.output.find(title), std::string::npos) << channels.output;
    EXPECT_NE(channels.output.find("demo catalogue: making it"), std::string::npos) << channels.output;
    EXPECT_TRUE(fs::exists(Catalogue() / "catalogue.json"));

    // The flag may follow the subcommand; the catalogue made by the first run is reused. The
    // records are stdout's; the log lines go to stderr (the server's request lines among them,
    // written while the records are).
    auto contents = test::RunProcessSeparated(test::BuildArtifact("src/vr360"),
                                              {"contents", "2", "--json", "--demo", "--verbose", "--data-dir",
                                               mData.Path().string()},
                                              120);
    ASSERT_EQ(contents.exitCode, 0) << contents.output << contents.errors;
    EXPECT_EQ(contents.errors.find("demo catalogue: making it"), std::string::npos) << contents.errors;
    const auto records = nlohmann::json::parse(contents.output);
    ASSERT_EQ(records.size(), 9u);
    // URLs point at the embedded server on loopback, whatever port it got this time.
    EXPECT_EQ(records[0]["thumbnail_url"].get<std::string>().rfind("http://127.0.0.1:", 0), 0u);
}

TEST_F(DemoApp, EveryPlayTypeInstallsThroughTheAppsInstaller) {
    struct Case {
        const char* contentId;
        const char* installedFile;  // what the player opens, under Downlords/<id>/
    };
    const Case cases[] = {{"101", "harbour-lights.mp4"},
                          {"102", "coastal-morning/Slideshow.json"},
                          {"103", "old-town-tour/tour-square.json"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.contentId);
        auto run = Run({"--demo", "install", c.contentId});
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_TRUE(fs::is_regular_file(mData.Path() / "Downlords" / c.contentId / c.installedFile)) << run.output;
    }
}

TEST_F(DemoApp, TheWindowOpensAtMenuAgainstTheDemoServer) {
    auto run = Run({"--demo", "--offscreen", "--frames", "30", "--verbose"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("vr360: demo catalogue served at http://127.0.0.1:"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("not built in"), std::string::npos) << run.output;

    const fs::path script = mData.Path() / "menu.txt";
    const fs::path shot = mData.Path() / "menu.png";
    std::ofstream(script) << "until scene Menu\nexpect scene Menu\nscreenshot " << shot.string() << "\nquit\n";
    auto scripted = Run({"--demo", "--offscreen", "--fixed-step", "--script", script.string()});
    EXPECT_EQ(scripted.exitCode, 0) << scripted.output;
    EXPECT_TRUE(fs::exists(shot));
    // The second run found the catalogue of the first.
    EXPECT_EQ(scripted.output.find("demo catalogue: making it"), std::string::npos) << scripted.output;
}

// A first start with no backend set up anywhere (no flags, no environment, no config.json): the
// channel list says so, names the config file, and its Demo button brings the demo catalogue up
// in this process; its channels then load.
TEST_F(DemoApp, WithNoBackendTheChannelListOffersTheDemoInOneTap) {
    const test::TempDir config;
    setenv("XDG_CONFIG_HOME", config.Path().string().c_str(), 1);
    unsetenv("VR360_BACKEND_URL");
    unsetenv("VR360_APP_KEY");
    const fs::path script = mData.Path() / "no-backend.txt";
    std::ofstream(script) << "until scene Menu 60\nclick OffVRTgl\nclick StartBtn\nuntil scene ChannelList 60\n"
                             "until AlertObject/NoBackendAlert 30\nexpect missing AlertObject/ReloadAlert\n"
                             "tap AlertObject/NoBackendAlert/DemoButton\nuntil ListItem 120\n"
                             "expect text ListItem[0]/ListItemBackgroundGradation/Title Start here\n"
                             "expect missing AlertObject/NoBackendAlert\nquit\n";
    auto run = Run({"--offscreen", "--fixed-step", "--verbose", "--script", script.string()});
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    // The terminal names the file too (a warning: shown without --verbose as well).
    EXPECT_NE(run.output.find("[warning] vr360: no catalogue backend is set up"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find((config.Path() / "vr360" / "config.json").string()), std::string::npos) << run.output;
    EXPECT_TRUE(fs::exists(Catalogue() / "catalogue.json"));
}

TEST_F(DemoApp, WithoutADisplayOneLinePointsToOffscreen) {
    // ctest gives every test SDL_VIDEODRIVER=offscreen; a user's machine without a display has none.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) unsetenv(name);
    for (const std::vector<std::string>& args : {std::vector<std::string>{}, std::vector<std::string>{"--demo"}}) {
        auto run = Run(args);
        EXPECT_EQ(run.exitCode, 1) << run.output;
        ASSERT_FALSE(run.output.empty());
        EXPECT_EQ(run.output.find('\n'), run.output.size() - 1) << "more than one line:\n" << run.output;
        EXPECT_EQ(run.output.rfind("vr360: no display", 0), 0u) << run.output;
        EXPECT_NE(run.output.find("--offscreen"), std::string::npos) << run.output;
    }
    // Nothing was made for a run that could not show it.
    EXPECT_FALSE(fs::exists(Catalogue()));
}

}  // namespace
}  // namespace vr360
