// The real binary driven by a script that sets up nothing but a movie: `movie URL` opens the
// player as the content list does, the script waits for the first frame, looks down at the bar,
// pauses and plays by tap and leaves; a movie that cannot be opened shows the error alert and
// the back key still leaves.

#include <gtest/gtest.h>

#include <fstream>

#include "support/EngineTestSupport.h"
#include "support/MediaFiles.h"
#include "support/RunProcess.h"

namespace vr360 {
namespace {

namespace fs = std::filesystem;

class MoviePlayerScriptTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The finger-drag mode, stored as the menu stores it.
        mData.Write("settings.json", R"({"int": {"IsStart": 1, "GogglesMode": 0, "GyroMode": 0, "VRMode": 0},
                                         "string": {}})");
        movieDir = mData.Path() / "Downlords" / "c1";
        fs::create_directories(movieDir);
    }
    test::ProcessResult Run(const std::string& script) {
        const fs::path file = mData.Path() / "script.txt";
        std::ofstream(file) << script;
        return test::RunProcess(test::BuildArtifact("src/vr360"),
                                {"--data-dir", mData.Path().string(), "--offscreen", "--fixed-step", "--script",
                                 file.string()});
    }
    test::TempDir mData;
    fs::path movieDir;
};

TEST_F(MoviePlayerScriptTest, PlaysPausesAndLeavesByTap) {
    ASSERT_TRUE(test::MakeTestMovie(movieDir / "movie.mp4", 2.0));
    const auto r = Run("movie file://" + (movieDir / "movie.mp4").string() + "\n" +
                       "expect scene MoviePlayer\n"
                       "expect exists AlertObject/LoadingAlert\n"
                       "until BottomControlBG/PlayControlButton 30\n"
                       "expect missing AlertObject/LoadingAlert\n"
                       "drag 0 8 40\n"
                       "tap PlayControlButton\n"
                       "frames 2\n"
                       "tap PlayControlButton\n"
                       "wait 2.5\n"
                       "expect exists PlayControlButton\n"
                       "expect missing AlertObject/PlayErrorAlert\n"
                       "tap BackButton\n"
                       "until scene ContentList\n"
                       "quit\n");
    EXPECT_EQ(r.exitCode, 0) << r.output;
}

TEST_F(MoviePlayerScriptTest, AMissingMovieShowsTheErrorAlertAndTheBackKeyLeaves) {
    const auto r = Run("movie file://" + (movieDir / "missing.mp4").string() + "\n" +
                       "until AlertObject/PlayErrorAlert 30\n"
                       "expect missing AlertObject/LoadingAlert\n"
                       "expect exists PlayErrorAlert/CloseButton\n"
                       "expect missing PlayControlButton\n"
                       "key back 6\n"
                       "until scene ContentList\n"
                       "quit\n");
    EXPECT_EQ(r.exitCode, 0) << r.output;
}

}  // namespace
}  // namespace vr360
