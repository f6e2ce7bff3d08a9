// "MoviePlayer" on the offscreen GL window: a movie frame lies on the
// sphere the way a photo does (its centre column at heading 0, a quarter to the right at heading
// 90), the bar below the viewer with its icon buttons, and taps on them.

#include <gtest/gtest.h>

#include "core/AppObject.h"
#include "core/Constants.h"
#include "engine/media/VideoPlayer.h"
#include "engine/render/Camera.h"
#include "engine/scene/EulerAngles.h"
#include "engine/xr/HeadTracking.h"
#include "engine/xr/StereoRenderer.h"
#include "engine/xr/XrDisplay.h"
#include "players/MoviePlayerScene.h"
#include "scenes/PlayerSceneKit.h"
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
    // Frame columns map linearly to headings, with column 256 of 512 at heading 0. The stripe
    // covers 240 to 272, so its middle is 256. The red block's middle is 352 + 32 = 384, and (384
    // - 256) / 512 * 360 = 90 degrees; the blue one's is 128, which gives -90, or 270. Both blocks
    // are centred on row 128, the horizon, so a level view hits them.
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
        AppObject::isGyroFlg() = false;
        AppObject::isVRMode() = false;
        const fs::path dir = mDataDir.Path() / Constants::CONTENTS_DIR / "c1";
        fs::create_directories(dir);
        ASSERT_TRUE(MakeHeadingMovie(dir / "movie.mp4"));
        AppObject::movieURL() = "file://" + (dir / "movie.mp4").string();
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

    // Turns the camera, draws and returns the colour in the middle of the window. Pitch comes
    // first and heading second, both in degrees.
    glm::ivec3 CentreLooking(float pitch, float heading) {
        camera->GetTransform().SetLocalEulerAngles({pitch, heading, 0.0f});
        return PixelAt(Capture(), kWidth / 2, kHeight / 2);
    }

    // Borrowed from the loaded scene, not owned.
    VideoPlayer* player = nullptr;
    MoviePlayerScene* script = nullptr;
    SceneObject* camera = nullptr;
};

// The movie's colours have one channel at 0xE0 = 224 and the others at 0. The wide limits leave
// room for what yuv420p and lossy x264 do to them.
bool IsGreen(glm::ivec3 p) { return p.g > 150 && p.r < 80 && p.b < 80; }
bool IsRed(glm::ivec3 p) { return p.r > 150 && p.g < 80 && p.b < 80; }
bool IsBlue(glm::ivec3 p) { return p.b > 150 && p.r < 80 && p.g < 80; }

TEST_F(MoviePlayerRenderTest, TheFramesCentreFacesHeadingZeroLikeAPhotos) {
    EXPECT_TRUE(IsGreen(CentreLooking(0.0f, 0.0f)));
    EXPECT_TRUE(IsRed(CentreLooking(0.0f, 90.0f))) << "a quarter to the right of the centre lies at heading 90";
    EXPECT_TRUE(IsBlue(CentreLooking(0.0f, 270.0f)));
    const glm::ivec3 behind = CentreLooking(0.0f, 180.0f);
    // Heading 180 is where the frame's left and right edges meet, which is black in this movie.
    // The sum allows just under 30 per channel on average.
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
    // The icon is compared by texture, so the button may hold a different material object as long
    // as it shows the picture of materials[0].
    EXPECT_EQ(S().Find("PlayControlButton")->GetComponent<Renderer>()->GetSharedMaterial()->GetMainTexture(),
              script->materials[0]->GetMainTexture());
    ASSERT_TRUE(Tap("PlayControlButton"));
    RunFrames(1);
    EXPECT_TRUE(player->IsPlaying());
    ASSERT_TRUE(Tap("BackButton"));
    RunFrames(2);
    EXPECT_EQ(E().Scenes().CurrentName(), Constants::SCENE_NAME_CONTENT);
}

// A landscape for the pictures of the player: sky above the horizon, fields below, a grid of
// 45-degree lines and a sun at heading 0.
bool MakeLandscapeMovie(const fs::path& file) {
    // The grid's 128-pixel columns are 45 degrees apart, its 64-pixel rows 22.5. The sun's middle
    // is at column 512, heading 0, and row 216, which is 40 rows or about 14 degrees above the
    // horizon.
    const ProcessResult r = RunProcess(
        "/usr/bin/ffmpeg",
        {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "nullsrc=s=1024x512:r=25:d=2", "-vf",
         "geq=r='if(lt(Y,H/2),40+120*Y/H,70+25*sin(X/9)*sin(Y/7))':g='if(lt(Y,H/2),90+150*Y/H,95+20*sin(X/11))':"
         "b='if(lt(Y,H/2),200+50*Y/H,45)',drawbox=x=496:y=200:w=32:h=32:color=0xFFE070:t=fill,"
         "drawgrid=w=128:h=64:t=1:c=white@0.25",
         "-pix_fmt", "yuv420p", "-c:v", "libx264", file.string()});
    if (r.exitCode != 0) std::fprintf(stderr, "ffmpeg: %s\n", r.output.c_str());
    return r.exitCode == 0;
}

struct View {
    int width, height;
    bool stereo;
};
// googletest finds this by argument lookup and uses it to describe the parameter, for example
// "1280x720 stereo", instead of dumping its bytes.
void PrintTo(const View& v, std::ostream* os) { *os << v.width << "x" << v.height << (v.stereo ? " stereo" : ""); }

// The player as a user sees it while looking down towards the bar, on phone screens of either
// orientation, hand-held and through a viewer.
class MoviePlayerViewTest : public RenderTest, public ::testing::WithParamInterface<View> {
protected:
    static const fs::path& Landscape() {
        static TempDir dir;
        static const bool made = MakeLandscapeMovie(dir.Path() / "landscape.mp4");
        EXPECT_TRUE(made);
        static const fs::path file = dir.Path() / "landscape.mp4";
        return file;
    }
    void TearDown() override {
        stereo.reset();
        W().SetSize(kWidth, kHeight);
        RenderTest::TearDown();
    }
    std::unique_ptr<StereoRenderer> stereo;
};

TEST_P(MoviePlayerViewTest, TheBarAndBothButtonsAreInViewWhenLookingDownAtIt) {
    const View view = GetParam();
    W().SetSize(view.width, view.height);
    if (view.stereo) stereo = std::make_unique<StereoRenderer>(G());
    RegisterAllScenes(E().Scenes());
    E().Scenes().Register("TestStart", BuildBareScene);
    LoadAndRun("TestStart");
    AppObject::isGyroFlg() = false;
    AppObject::isVRMode() = view.stereo;
    const fs::path dir = mDataDir.Path() / Constants::CONTENTS_DIR / "c1";
    fs::create_directories(dir);
    fs::copy_file(Landscape(), dir / "movie.mp4");
    AppObject::movieURL() = "file://" + (dir / "movie.mp4").string();
    LoadAndRun(Constants::SCENE_NAME_MOVIE_PLAYER);
    RunFrames(1);
    auto* player = S().FindComponent<VideoPlayer>();
    const auto end = std::chrono::steady_clock::now() + 30s;
    while (!player->HasFirstFrame() && player->LastError().empty() && std::chrono::steady_clock::now() < end) {
        RunFrames(1);
    }
    ASSERT_TRUE(player->HasFirstFrame()) << player->LastError();
    if (view.stereo) {
        ASSERT_TRUE(XrDisplay::Current().IsStereoRunning());
    }

    // Half-way down: the horizon at the top of the view, the bar in its lower part.
    const glm::vec3 look{38.0f, 0.0f, 0.0f};
    if (view.stereo) {
        HeadTracking::Current().Hold(QuatFromEulerDegrees(look));
    } else {
        S().Find("Main Camera")->GetTransform().SetLocalEulerAngles(look);
    }
    RunFrames(3);
    const PixelImage image = Capture();
    const std::string name = std::string(view.stereo ? "movie-player-stereo-" : "movie-player-") +
                             std::to_string(view.width) + "x" + std::to_string(view.height);
    SCOPED_TRACE(KeepScreenshot(image, name).string());

    if (!view.stereo) {
        const Camera* camera = Camera::Main();
        for (const char* path : {"BackButton", "PlayControlButton"}) {
            SceneObject* button = S().Find(path);
            ASSERT_NE(button, nullptr) << path;
            const float half = playerkit::kBarButtonSize * 0.5f;
            for (float dx : {-half, half}) {
                const glm::vec3 p =
                    camera->WorldToScreenPoint(button->GetTransform().GetPosition() + glm::vec3(dx, 0.0f, 0.0f));
                EXPECT_GT(p.x, 0.0f) << path;
                EXPECT_LT(p.x, view.width) << path;
                EXPECT_GT(p.y, 0.0f) << path;
                EXPECT_LT(p.y, view.height) << path;
            }
        }
        // The time row above the buttons: both labels and the seek bar's ends.
        for (const char* path : {"Timeline/ElapsedTime", "Timeline/TotalTime", "Timeline/SeekBar"}) {
            SceneObject* part = S().Find(path);
            ASSERT_NE(part, nullptr) << path;
            const float half = std::string(path) == "Timeline/SeekBar" ? 0.14f : 0.04f;
            for (float dx : {-half, half}) {
                const glm::vec3 p = camera->WorldToScreenPoint(part->GetTransform().TransformPoint(glm::vec3(dx, 0.0f, 0.0f)));
                EXPECT_GT(p.x, 0.0f) << path;
                EXPECT_LT(p.x, view.width) << path;
                EXPECT_GT(p.y, 0.0f) << path;
                EXPECT_LT(p.y, view.height) << path;
            }
        }
    } else {
        // Looking down at it, the bar's every control (and the time row) stands in the lenses'
        // clear area of both eyes, upright screens included.
        for (const char* path : {"BackButton", "PlayControlButton", "Timeline"}) {
            SceneObject* part = S().Find(path);
            ASSERT_NE(part, nullptr) << path;
            const std::vector<std::string> outside = OutsideLensClearArea(*part, view.width, view.height);
            EXPECT_TRUE(outside.empty()) << path << ": " << ::testing::PrintToString(outside);
        }
        // The blue play/pause plate shows in each eye.
        for (int eye = 0; eye < 2; ++eye) {
            int blue = 0;
            for (int y = 0; y < view.height; ++y) {
                for (int x = eye * view.width / 2; x < (eye + 1) * view.width / 2; ++x) {
                    const std::uint8_t* px = image.Pixel(x, y);
                    blue += px[2] > 200 && px[1] > 110 && px[1] < 170 && px[0] < 80;
                }
            }
            EXPECT_GT(blue, 50) << (eye == 0 ? "left eye" : "right eye");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(PhoneScreens, MoviePlayerViewTest,
                         ::testing::Values(View{1280, 720, false}, View{1920, 1080, false}, View{720, 1280, false},
                                           View{2400, 1080, false}, View{1080, 2340, false}, View{1280, 720, true},
                                           View{1920, 1080, true}, View{720, 1280, true}, View{2400, 1080, true},
                                           View{1080, 2340, true}));

}  // namespace
}  // namespace vr360::test
