// "MoviePlayer" on the offscreen GL window in the finger-drag mode: a movie frame lies on the
// sphere the way a photo does (its centre column at heading 0, a quarter to the right at heading
// 90), the bar below the viewer with its icon buttons, and taps on them.

#include <gtest/gtest.h>

#include "core/AppObject.h"
#include "core/Constants.h"
#include "engine/media/VideoPlayer.h"
#include "engine/scene/EulerAngles.h"
#include "players/MoviePlayerScene.h"
#include "scenes/SceneBuilders.h"
#include "support/RenderTestSupport.h"
#include "support/RunProcess.h"

namespace vr360::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A 512x256 equirectangular movie on black: a green stripe down the centre column (heading 0),
// a red block a quarter to the right (heading 90) and a blue one a quarter to the left (270).
bool MakeHeadingMovie(const fs::path& file) {
    const ProcessResult r = RunProcess(
        "/usr/bin/ffmpeg",
        {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "color=c=black:s=512x256:r=25:d=2", "-vf",
         "drawbox=x=240:y=0:w=32:h=256:color=0x00E000:t=fill,drawbox=x=352:y=96:w=64:h=64:color=0xE00000:t=fill,"
         "drawbox=x=96:y=96:w=64:h=64:color=0x0000E0:t=fill",
         "-pix_fmt", "yuv420p", "-c:v", "libx264", file.string()});
    if (r.exitCode != 0) std::fprintf(stderr, "ffmpeg: %s\n", r.output.c_str());
    return r.exitCode == 0;
}

class MoviePlayerRenderTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        RegisterAllScenes(E().Scenes());
        E().Scenes().Register("TestStart", BuildBareScene);
        LoadAndRun("TestStart");
        AppObject::isGyroFlg = false;
        AppObject::isVRMode = false;
        const fs::path dir = mDataDir.Path() / Constants::CONTENTS_DIR / "c1";
        fs::create_directories(dir);
        ASSERT_TRUE(MakeHeadingMovie(dir / "movie.mp4"));
        AppObject::movieURL = "file://" + (dir / "movie.mp4").string();
        LoadAndRun(Constants::SCENE_NAME_MOVIE_PLAYER);
        RunFrames(1);
        player = S().FindComponent<VideoPlayer>();
        script = S().FindComponent<MoviePlayerScene>();
        camera = S().Find("Main Camera");
        ASSERT_NE(player, nullptr);
        const auto end = std::chrono::steady_clock::now() + 30s;
        while (!player->HasFirstFrame() && player->LastError().empty() && std::chrono::steady_clock::now() < end) {
            RunFrames(1);
        }
        ASSERT_TRUE(player->HasFirstFrame()) << player->LastError();
        RunFrames(1);
    }

    glm::ivec3 CentreLooking(float pitch, float heading) {
        camera->GetTransform().SetLocalEulerAngles({pitch, heading, 0.0f});
        return PixelAt(Capture(), kWidth / 2, kHeight / 2);
    }

    VideoPlayer* player = nullptr;
    MoviePlayerScene* script = nullptr;
    SceneObject* camera = nullptr;
};

bool IsGreen(glm::ivec3 p) { return p.g > 150 && p.r < 80 && p.b < 80; }
bool IsRed(glm::ivec3 p) { return p.r > 150 && p.g < 80 && p.b < 80; }
bool IsBlue(glm::ivec3 p) { return p.b > 150 && p.r < 80 && p.g < 80; }

TEST_F(MoviePlayerRenderTest, TheFramesCentreFacesHeadingZeroLikeAPhotos) {
    EXPECT_TRUE(IsGreen(CentreLooking(0.0f, 0.0f)));
    EXPECT_TRUE(IsRed(CentreLooking(0.0f, 90.0f))) << "a quarter to the right of the centre lies at heading 90";
    EXPECT_TRUE(IsBlue(CentreLooking(0.0f, 270.0f)));
    const glm::ivec3 behind = CentreLooking(0.0f, 180.0f);
    EXPECT_LT(behind.r + behind.g + behind.b, 90);
    KeepScreenshot(Capture(), "movie-player-heading180");
}

TEST_F(MoviePlayerRenderTest, TappingTheBarsButtonsPausesPlaysAndLeaves) {
    // The bar lies below the viewer: look down at it by dragging, as a user does.
    Drag({0.0f, 8.0f}, 40);
    RunFrames(2);
    KeepScreenshot(Capture(), "movie-player-bar");
    ASSERT_TRUE(Tap("PlayControlButton"));
    RunFrames(1);
    EXPECT_TRUE(player->IsPaused());
    EXPECT_EQ(S().Find("PlayControlButton")->GetComponent<Renderer>()->GetSharedMaterial()->GetMainTexture(),
              script->materials[0]->GetMainTexture());
    ASSERT_TRUE(Tap("PlayControlButton"));
    RunFrames(1);
    EXPECT_TRUE(player->IsPlaying());
    ASSERT_TRUE(Tap("BackButton"));
    RunFrames(2);
    EXPECT_EQ(E().Scenes().CurrentName(), Constants::SCENE_NAME_CONTENT);
}

}  // namespace
}  // namespace vr360::test
