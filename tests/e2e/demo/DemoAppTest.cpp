// `vr360 --demo` end to end, the real binary: it makes the demo catalogue in its data directory
// (once), serves it in-process on loopback and points the app at it, for the window (offscreen,
// scripted) and the library commands alike. And without a display, one clear line.

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "DemoFiles.h"
#include "engine/render/PixelImage.h"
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

// How many pixels of a screenshot's rectangle are bright (text, an accent), not the dark
// background (or a window left black).
int BrightPixels(const PixelImage& image, int x0, int y0, int x1, int y1) {
    int bright = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const std::uint8_t* p = image.Pixel(x, y);
            if (p[0] + p[1] + p[2] > 3 * 110) ++bright;
        }
    return bright;
}

// The first start of --demo makes the catalogue, which takes seconds: the window shows the Menu
// from its first frame, with a line saying that the catalogue is being made, and a channel list
// opened meanwhile waits behind its loading alert until the catalogue is served, then loads.
TEST_F(DemoApp, TheFirstStartDrawsTheMenuAtOnceAndTheListWaitsForTheCatalogue) {
    const fs::path script = mData.Path() / "first-start.txt";
    const fs::path first = mData.Path() / "first.png";
    std::ofstream(script) << "screenshot " << first.string() << "\n"
                          << "expect exists DemoProgress\nclick OffVRTgl\nclick StartBtn\nuntil scene ChannelList 60\n"
                             "until ListItem 120\nexpect text ListItem[0]/ListItemBackgroundGradation/Title Start here\n"
                             "expect missing AlertObject/ReloadAlert\nexpect missing AlertObject/NoBackendAlert\nquit\n";
    auto run = Run({"--demo", "--offscreen", "--fixed-step", "--verbose", "--report-script", "--script", script.string()});
    ASSERT_EQ(run.exitCode, 0) << run.output;

    // The making runs beside the frames: the script's first screenshot already shows the Menu
    // with the making's progress line (below). The order of the script's first line and the
    // making's log line is not checked: they come from two threads, and the driver may start its
    // first line a frame after the making was queued.
    ASSERT_NE(run.output.find("demo catalogue: making it"), std::string::npos) << run.output;
    // The channel list asked for its channels only once the catalogue was served.
    const std::size_t served = run.output.find("vr360: demo catalogue served at");
    const std::size_t asked = run.output.find("Request Uri: api/channels");
    ASSERT_NE(served, std::string::npos) << run.output;
    ASSERT_NE(asked, std::string::npos) << run.output;
    EXPECT_LT(served, asked) << run.output;

    // The first frame is the Menu, not a black window: its title, and the progress line at the
    // bottom left (1280x720).
    std::ifstream in(first, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::optional<PixelImage> image = DecodeImage(bytes, 1 << 12);
    ASSERT_TRUE(image) << "no screenshot of the first frame";
    ASSERT_EQ(image->width, 1280);
    EXPECT_GT(BrightPixels(*image, 540, 20, 740, 90), 500) << "no title on the first frame";
    EXPECT_GT(BrightPixels(*image, 36, 650, 600, 685), 300) << "no progress line on the first frame";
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
