/*
 * Runs the built vr360 program as a child process and judges it by its exit code, its captured
 * output and the files it leaves behind. Each test has a temporary data directory of its own: Run
 * puts it in front of the test's arguments, and Script writes scene commands to a file in it,
 * whose path the test then hands to --script. Stored settings reach the program through the same
 * directory, so a test has to save them before it calls Run.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/storage/Settings.h"
#include "support/EngineTestSupport.h"
#include "support/RunProcess.h"

namespace vr360 {
namespace {

namespace fs = std::filesystem;

class AppBinary : public ::testing::Test {
protected:
    // The arguments come by value, so the insert changes a copy: {"--frames", "2"} runs as
    // --data-dir, the directory, --frames, 2.
    test::ProcessResult Run(std::vector<std::string> args) {
        args.insert(args.begin(), {"--data-dir", mData.Path().string()});
        return test::RunProcess(test::BuildArtifact("src/vr360"), args);
    }
    // The unnamed stream closes at the end of its statement, so the text is on disk before the
    // path is returned. The counter gives script0.txt, script1.txt and so on, so a second script
    // in a test does not overwrite the first.
    fs::path Script(const std::string& text) {
        const fs::path file = mData.Path() / ("script" + std::to_string(mScripts++) + ".txt");
        std::ofstream(file) << text;
        return file;
    }
    test::TempDir mData;
    int mScripts = 0;
};

TEST_F(AppBinary, RunsTenFramesAtTheMenuAndExitsZero) {
    auto r = Run({"--offscreen", "--fixed-step", "--frames", "10"});
    EXPECT_EQ(r.exitCode, 0) << r.output;
}

TEST_F(AppBinary, AScriptThatHoldsPassesAndOneThatFailsNamesItsLine) {
    auto ok = Run({"--offscreen", "--fixed-step", "--script", Script("# the first scene\nexpect scene Menu\nexpect exists AppObject\nquit\n").string()});
    EXPECT_EQ(ok.exitCode, 0) << ok.output;

    auto bad = Run({"--offscreen", "--fixed-step", "--script", Script("wait 0.1\n\nexpect scene ChannelList\n").string()});
    EXPECT_EQ(bad.exitCode, 1) << bad.output;
    EXPECT_NE(bad.output.find("script line 3: `expect scene ChannelList`"), std::string::npos) << bad.output;
    // The message must also quote the scene that was really there.
    EXPECT_NE(bad.output.find("\"Menu\""), std::string::npos) << bad.output;
}

TEST_F(AppBinary, ABadScriptLineFailsBeforeAnythingRuns) {
    auto r = Run({"--offscreen", "--fixed-step", "--script", Script("frames 2\nfly away\n").string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.output.find("script line 2: `fly away`: unknown command \"fly\""), std::string::npos) << r.output;
}

// The stored goggles mode decides what the menu's Start does: with goggles a countdown comes first.
TEST_F(AppBinary, TheMenuStartsWithTheModeStoredInTheSettingsFile) {
    const std::string script = Script(
        "expect scene Menu\nnetwork on\nclick StartBtn\nframes 2\n"
        "expect exists Canvas/GogglesAlert\nexpect text GogglesAlert/CountDown 5\n"
        "until scene ChannelList 7\nquit\n").string();
    {
        Settings stored(mData.Path() / "settings.json");
        stored.SetInt("GogglesMode", 1);
        ASSERT_TRUE(stored.Save());
        auto r = Run({"--offscreen", "--fixed-step", "--script", script});
        EXPECT_EQ(r.exitCode, 0) << r.output;
    }
    {
        Settings stored(mData.Path() / "settings.json");
        stored.SetInt("GogglesMode", 0);
        ASSERT_TRUE(stored.Save());
        auto r = Run({"--offscreen", "--fixed-step", "--script", script});
        // With mode 0 the script must get through its first four lines and stop at the fifth,
        // which shows that the alert above came from the stored mode.
        EXPECT_EQ(r.exitCode, 1) << r.output;
        EXPECT_NE(r.output.find("script line 5: `expect exists Canvas/GogglesAlert`"), std::string::npos) << r.output;
        // This run rules out a menu that is merely stuck: with no countdown, ChannelList has to
        // come within 0.5.
        auto straight = Run({"--offscreen", "--fixed-step", "--script",
                             Script("network on\nclick StartBtn\nuntil scene ChannelList 0.5\n").string()});
        EXPECT_EQ(straight.exitCode, 0) << straight.output;
    }
}

// A back press held for 6 frames (about 100 ms) goes back one scene and acts no further: not
// SelectGyro -> Menu -> end alert, not Help -> Menu -> end alert.
TEST_F(AppBinary, OneHeldBackPressGoesBackOneScene) {
    Settings stored(mData.Path() / "settings.json");
    stored.SetInt("GogglesMode", 0);
    ASSERT_TRUE(stored.Save());
    // After each held press the script lets 3 more frames pass, so a second step back would have
    // shown by then. The last press starts from the menu itself and must open EndAlert, which
    // proves that the two `expect missing` checks could have failed.
    const std::string script = Script(
        "expect scene Menu\nclick NextBtn\nuntil scene SelectGyro\nframes 2\n"
        "key back 6\nframes 3\nexpect scene Menu\nexpect missing Canvas/EndAlert\n"
        "click HelpButton\nuntil scene Help\nframes 2\n"
        "key back 6\nframes 3\nexpect scene Menu\nexpect missing Canvas/EndAlert\n"
        "key back 6\nexpect exists Canvas/EndAlert\nquit\n").string();
    auto r = Run({"--offscreen", "--fixed-step", "--script", script});
    EXPECT_EQ(r.exitCode, 0) << r.output;
}

TEST_F(AppBinary, FrameTimesHoldALinePerFrameAndMarkEachCommandInTheFrameItBegins) {
    const fs::path times = mData.Path() / "frame-times.txt";
    auto r = Run({"--offscreen", "--fixed-step", "--frame-times", times.string(), "--script",
                  Script("expect scene Menu\nframes 3\nquit\n").string()});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    std::ifstream in(times);
    std::vector<int> marks;
    std::vector<int> framesAfterMark;
    int frames = 0;
    // Below any real start time, so the first frame passes the order check.
    double lastStart = -1;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("# ", 0) == 0) {
            const auto at = line.find(" script line ");
            ASSERT_NE(at, std::string::npos) << line;
            EXPECT_GE(std::stod(line.substr(2, at - 2)), lastStart) << line;
            marks.push_back(std::stoi(line.substr(at + 13)));
            framesAfterMark.push_back(0);
            continue;
        }
        std::istringstream fields(line);
        double work = -1, start = -1;
        ASSERT_TRUE(fields >> work >> start) << line;
        EXPECT_GE(work, 0.0);
        EXPECT_GE(start, lastStart);
        lastStart = start;
        ++frames;
        // Frames before the first mark count in the total but belong to no mark.
        if (!framesAfterMark.empty()) ++framesAfterMark.back();
    }
    EXPECT_EQ(marks, (std::vector<int>{1, 2, 3}));
    // `frames 3` begins in a frame and runs three frames; `quit` begins in the fourth.
    ASSERT_EQ(framesAfterMark.size(), 3u);
    EXPECT_EQ(framesAfterMark[1], 3);
    EXPECT_EQ(framesAfterMark[2], 1);
    // The last two marks account for 3 + 1 frames; others may come before them, so the total has
    // only a lower bound.
    EXPECT_GE(frames, 4);
}

TEST_F(AppBinary, AFrameTimesFileThatCannotBeWrittenStopsTheRun) {
    // Opening a file for writing does not create its parent directory, so this path fails.
    auto r = Run({"--offscreen", "--fixed-step", "--frames", "2", "--frame-times", (mData.Path() / "no-such-dir" / "t.txt").string()});
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_NE(r.output.find("cannot write the frame times"), std::string::npos) << r.output;
}

// A device alsa-lib cannot open (a machine without a sound card, here a device name that does
// not exist): the app's own line tells it, quoting alsa-lib, and no raw "ALSA lib" line of
// alsa-lib's comes before it.
TEST_F(AppBinary, AnAudioDeviceThatCannotOpenIsToldInOneLineWithoutAlsaLibsOwn) {
    // The variables are set in the test process for the child to inherit, and removed after the
    // run so that later tests in this process do not see them.
    setenv("SDL_AUDIODRIVER", "alsa", 1);
    setenv("AUDIODEV", "vr360-no-such-device", 1);
    auto r = Run({"--offscreen", "--fixed-step", "--frames", "2"});
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("AUDIODEV");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.output.find("ALSA lib"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("audio: cannot open the audio device ("), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("; alsa-lib: "), std::string::npos) << "the line quotes alsa-lib: " << r.output;
}

TEST_F(AppBinary, UnknownFlagsGetOneLineAndExitTwo) {
    auto r = Run({"--no-such-flag"});
    EXPECT_EQ(r.exitCode, 2);
    // The whole output is compared, so one extra line would fail the test. Exit code 2 keeps a
    // wrong command line apart from a failed run, which gives 1.
    EXPECT_EQ(r.output, "vr360: unknown option '--no-such-flag' (see --help)\n");
    auto help = Run({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.output.find("--script FILE"), std::string::npos);
}

TEST_F(AppBinary, ACorruptSettingsFileIsSetAsideAndTheAppStillStarts) {
    // The JSON breaks off after a key. The app must still exit with 0, keep the file under a new
    // name and log an error.
    std::ofstream(mData.Path() / "settings.json") << "{\"int\": {\"VRMode\": ";
    auto r = Run({"--offscreen", "--fixed-step", "--frames", "3"});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(fs::exists(mData.Path() / "settings.json.corrupt"));
    EXPECT_NE(r.output.find("[error] Settings:"), std::string::npos) << r.output;
}

}  // namespace
}  // namespace vr360
