// `vr360 --script` from the menu through a channel to its contents and back, against a
// vr360-server that the test starts on a fixture catalogue: once tapped in the finger-drag
// mode, once gazed at in the stereo mode, where every card button and alert button is used.

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/render/PixelImage.h"
#include "engine/storage/Settings.h"
#include "support/RunProcess.h"
#include "support/ServerProcess.h"
#include "support/TempDir.h"

namespace vr360 {
namespace {

namespace fs = std::filesystem;

// Fixture for driving the real app against a real server: SetUp writes a catalogue and starts the
// server on it, Run prepares the app's settings and script and starts the app. Five channels of up
// to five contents are just enough for a second page, as the lists show four cards at a time.
class ListRun : public ::testing::Test {
protected:
    void SetUp() override {
        nlohmann::json channels = nlohmann::json::array();
        for (int c = 1; c <= 5; ++c) {
            nlohmann::json contents = nlohmann::json::array();
            // Channel 3 gets an empty contents array, because the loop condition fails at once for
            // c == 3. The stereo test opens it as ListItem[2] to bring up the ReloadAlert, so
            // giving it contents would break that test.
            for (int i = 1; c != 3 && i <= 5; ++i) {
                const std::string id = "c" + std::to_string(c) + "-" + std::to_string(i);
                contents.push_back({{"content_id", id}, {"channel_id", std::to_string(c)}, {"title", "Content " + id},
                                    {"author", "Studio"}, {"summary", "A spherical film."}, {"play_type", "video"},
                                    {"streaming_url", "streams/" + id + ".mp4"}, {"download_url", "pkgs/" + id + ".mp4"},
                                    {"container", "box"}, {"thumbnail_url", "thumbs/" + id + ".png"},
                                    {"disp_order", std::to_string(i)}});
                // Red tells the channel and green the position, so c2-3 is drawn with red 80 and
                // green 120. The largest value is 5 * 40 = 200, which still fits a byte.
                WriteThumbnail("thumbs/" + id + ".png", c * 40, i * 40);
            }
            channels.push_back({{"channel_id", std::to_string(c)}, {"title", "Channel " + std::to_string(c)},
                                {"summary", "Films and tours"}, {"thumbnail_url", "thumbs/ch" + std::to_string(c) + ".png"},
                                {"disp_order", std::to_string(c)}, {"contents", contents}});
            WriteThumbnail("thumbs/ch" + std::to_string(c) + ".png", c * 40, 200);
        }
        catalogue.Write("catalogue.json", nlohmann::json{{"channels", channels}}.dump());
        // The catalogue and its pictures are all on disk before the server starts. A fatal failure
        // here also keeps the test body from running without a server.
        ASSERT_TRUE(server.Start(catalogue.Path())) << server.Error();
    }

    // Writes a plain 64x32 PNG in one colour. The fill with 255 leaves blue and alpha at full, so
    // only red and green are set per pixel; both must lie in 0 to 255, as the cast keeps just the
    // low byte.
    void WriteThumbnail(const std::string& relative, int red, int green) {
        PixelImage image;
        image.width = 64;
        image.height = 32;
        image.rgba.assign(64 * 32 * 4, 255);
        for (std::size_t i = 0; i < image.rgba.size(); i += 4) {
            image.rgba[i] = static_cast<std::uint8_t>(red);
            image.rgba[i + 1] = static_cast<std::uint8_t>(green);
        }
        const auto png = EncodePng(image);
        catalogue.Write(relative, std::string(png.begin(), png.end()));
    }

    // Writes the settings and the script into the data directory, then runs the app on that
    // directory and returns its exit code and output. The settings must be saved first, since they
    // choose between the finger-drag and the stereo mode.
    test::ProcessResult Run(const std::string& script, bool stereo) {
        Settings stored(data.Path() / "settings.json");
        stored.SetInt("IsStart", 1);
        stored.SetInt("GogglesMode", stereo ? 1 : 0);
        stored.SetInt("GyroMode", stereo ? 1 : 0);
        stored.SetInt("VRMode", stereo ? 1 : 0);
        // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in
        // a function that returns a result.
        EXPECT_TRUE(stored.Save());
        const fs::path file = data.Path() / "script.txt";
        // The unnamed stream is closed at the end of this statement, so the script is complete on
        // disk before the app is started.
        std::ofstream(file) << script;
        std::vector<std::string> args = {"--data-dir", data.Path().string(), "--backend", server.BaseUrl(),
                                         "--app-key", server.AppKey(), "--offscreen", "--fixed-step",
                                         "--script", file.string()};
        // Gaze selects by the head's direction, not by pixels: a small window keeps the two eye
        // views cheap to draw on a software rasteriser without changing what is selected.
        if (stereo) args.insert(args.end(), {"--window", "480x270"});
        return test::RunProcess(test::BuildArtifact("src/vr360"), args, 240);
    }

    // Members are destroyed in reverse order, so the server object goes before the directory it
    // serves.
    test::TempDir catalogue;
    test::TempDir data;
    test::ServerProcess server;
};

// Indexes count from 0 within the page: ListItem[1] on the first page is Channel 2, and
// ListItem[0] on the second page is the fifth content, c2-5. The tap on PreviousBtn has to come
// before ListItem[1], as the second page holds a single channel.
TEST_F(ListRun, FingerDragMenuToAChannelItsContentsAndBack) {
    const auto r = Run(R"(expect scene Menu
click StartBtn
until scene ChannelList
until ListItem
expect text PageText 1 / 2
pictures 10
tap NextBtn
expect text PageText 2 / 2
pictures 10
tap PreviousBtn
tap ListItem[1]/ListItemBackgroundGradation/Thumbnail
until scene ContentList
until ListItem
expect text PageTitleText Channel 2
expect text ListItem[0]/ListItemBackgroundGradation/Title Content c2-1
expect text ListItem[0]/ListItemBackgroundGradation/Author Studio
tap NextBtn
expect text PageText 2 / 2
expect text ListItem[0]/ListItemBackgroundGradation/Title Content c2-5
key back 6
until scene ChannelList
until ListItem
expect text PageText 1 / 2
tap BackBtn
until scene Menu
quit
)", false);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    // Checked on the server's side: the contents were asked for by channel, not only shown by the
    // app.
    EXPECT_TRUE(server.WaitForLog("GET /api/contents?channel_id=2"));
    EXPECT_TRUE(fs::is_directory(data.Path() / "Thumbnails"));
}

TEST_F(ListRun, StereoGazesAtEveryCardAndAlertButton) {
    // An empty folder named after the content is all that c2-2 needs for its card to be expected
    // with a DeleteButton. It must exist before the app runs.
    fs::create_directories(data.Path() / "Downlords" / "c2-2");
    // Cancel must leave the DeleteButton and OK must remove it, after which the same card is used
    // for a download. The fixture writes no package files, so that download ends in the
    // DownloadAlert. The last step waits only for the MoviePlayer scene, not for a picture, since
    // there are no stream files either.
    const auto r = Run(R"(expect scene Menu
click StartBtn
until scene ChannelList 10
until ListItem 10
expect log XR started.
gaze NextBtn
expect text PageText 2 / 2
gaze PreviousBtn
gaze ListReloadBtn
until ListItem 10
gaze ListItem[2]/ListItemBackgroundGradation/Thumbnail
until scene ContentList 10
until AlertObject/ReloadAlert 10
gaze AlertObject/ReloadAlert/ReloadButton
until AlertObject/ReloadAlert 10
gaze PreviousSceneBtn
until scene ChannelList 10
until ListItem 10
gaze ListItem[1]/ListItemBackgroundGradation/Thumbnail
until scene ContentList 10
until ListItem 10
gaze ListItem[1]/ListItemBackgroundGradation/DeleteButton
until AlertObject/DeleteAlert
gaze AlertObject/DeleteAlert/CancelButton
expect missing AlertObject/DeleteAlert
expect exists ListItem[1]/ListItemBackgroundGradation/DeleteButton
gaze ListItem[1]/ListItemBackgroundGradation/DeleteButton
gaze AlertObject/DeleteAlert/OKButton
expect missing ListItem[1]/ListItemBackgroundGradation/DeleteButton
gaze ListItem[1]/ListItemBackgroundGradation/ContentDLButton
until AlertObject/DownloadAlert
gaze AlertObject/DownloadAlert/CloseButton
expect missing AlertObject/DownloadAlert
network off
gaze ListItem[2]/ListItemBackgroundGradation/StreamingPlayButton
until AlertObject/NetworkAlert
gaze AlertObject/NetworkAlert/CloseButton
expect missing AlertObject/NetworkAlert
network on
gaze NextBtn
expect text PageText 2 / 2
gaze ListItem[0]/ListItemBackgroundGradation/StreamingPlayButton
until scene MoviePlayer
quit
)", true);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    // This runs after the later download attempt as well, so that attempt must not have left a
    // folder behind either.
    EXPECT_FALSE(fs::exists(data.Path() / "Downlords" / "c2-2")) << "the confirmed delete left the content";
}

TEST_F(ListRun, StereoBackButtonStopsTheDisplayBeforeTheMenu) {
    // The log line is asked for once the Menu scene is reached, so leaving the list by gaze has to
    // have ended the stereo display by then.
    const auto r = Run(R"(click StartBtn
until scene ChannelList 10
until ListItem 10
gaze BackBtn
until scene Menu 10
expect log XR stopped.
quit
)", true);
    EXPECT_EQ(r.exitCode, 0) << r.output;
}

}  // namespace
}  // namespace vr360
