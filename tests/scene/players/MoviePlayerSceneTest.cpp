// "MoviePlayer" as built by its scene builder, headless on the fixed clock: the loading alert
// until the first frame, play and pause by gaze with the two looks, endless repetition, the
// error alert for movies that cannot be played, the gear-button pause, the reticle band, and
// the two ways back. Movies are real files made by ffmpeg; mpv plays them in wall-clock time,
// so waits on the movie are bounded by the wall clock, not by frame counts.

#include <chrono>
#include <cmath>
#include <fstream>

#include <gtest/gtest.h>

#include "core/AppObject.h"
#include "core/Constants.h"
#include "engine/gaze/EyeRaycaster.h"
#include "engine/gaze/Reticle.h"
#include "engine/media/VideoPlayer.h"
#include "engine/render/GpuContext.h"
#include "engine/render/Renderer.h"
#include "engine/scene/EulerAngles.h"
#include "engine/xr/HeadTracking.h"
#include "engine/xr/TrackedCamera.h"
#include "vr/CameraRotateGesture.h"
#include "engine/xr/XrDisplay.h"
#include "players/MoviePlayerScene.h"
#include "scenes/SceneBuilders.h"
#include "service/ContentDto.h"
#include "support/PlayerSceneTestSupport.h"
#include "support/RunProcess.h"
#include "support/MediaFiles.h"
#include "support/ServerProcess.h"
#include "vr/VRButton.h"

namespace vr360 {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kGazeFillFrames = 90;  // the radial timer's 1.5 s at 60 Hz

class MoviePlayerSceneTest : public test::PlayerSceneTest {
protected:
    void SetUp() override {
        PlayerSceneTest::SetUp();
        // Gaze selection on, no stereo display: the gyro mode.
        AppObject::isGyroFlg() = true;
        AppObject::isVRMode() = false;
        contentDir = mDataDir.Path() / Constants::CONTENTS_DIR / "c1";
        fs::create_directories(contentDir);
    }
    std::string MovieFile(double seconds) {
        const fs::path file = contentDir / "movie.mp4";
        EXPECT_TRUE(test::MakeTestMovie(file, seconds));
        return "file://" + file.string();
    }

    void Open(const std::string& url) {
        AppObject::movieURL() = url;
        AppObject::selectedContentDto() = std::make_shared<ContentDto>();
        LoadAndRun(Constants::SCENE_NAME_MOVIE_PLAYER);
        RunFrames(1);
        ASSERT_EQ(E().Scenes().CurrentName(), Constants::SCENE_NAME_MOVIE_PLAYER);
        script = S().FindComponent<MoviePlayerScene>();
        player = S().FindComponent<VideoPlayer>();
        ASSERT_NE(script, nullptr);
        ASSERT_NE(player, nullptr);
    }

    // Fixed-step frames as fast as they run, bounded by the wall clock.
    bool RunForUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 30s) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            if (done()) return true;
            RunFrames(1);
        }
        return done();
    }
    void RunForWallClock(std::chrono::milliseconds span) {
        const auto end = std::chrono::steady_clock::now() + span;
        while (std::chrono::steady_clock::now() < end) RunFrames(1);
    }

    SceneObject* Shown(const std::string& path) { return S().Find(path); }
    bool ButtonShown() { return Shown("BottomControlBG/PlayControlButton") != nullptr; }
    bool WaitForFirstFrame() {
        return RunForUntil([&] { return ButtonShown() || Shown("AlertObject/PlayErrorAlert"); }) && ButtonShown();
    }

    // Turns the view to the object (head tracking held there) and keeps it there until the
    // radial ring has filled; then the view turns back ahead, as a user looks away.
    void GazeAt(const std::string& path) {
        SceneObject* target = S().Find(path);
        ASSERT_NE(target, nullptr) << path;
        const glm::vec3 d = glm::normalize(target->GetTransform().GetPosition());
        const float heading = glm::degrees(std::atan2(d.x, d.z));
        const float pitch = glm::degrees(-std::asin(d.y));
        HeadTracking::Current().Hold(QuatFromEulerDegrees({pitch, heading, 0.0f}));
        RunFrames(kGazeFillFrames + 3);
        HeadTracking::Current().Hold(QuatFromEulerDegrees({0.0f, 0.0f, 0.0f}));
        RunFrames(2);
    }

    // A tap on the stereo overlay's gear button, as it lands: in the input phase of a frame.
    void PressGearButton() {
        const int hook = E().AddFrameHook(FramePhase::Input, [] { XrDisplay::Current().PressSettingsButton(); });
        RunFrames(1);
        E().RemoveFrameHook(hook);
    }

    TexturePtr ButtonLook() {
        SceneObject* button = S().Find("PlayControlButton", true);
        return button->GetComponent<Renderer>()->GetSharedMaterial()->GetMainTexture();
    }

    fs::path contentDir;
    MoviePlayerScene* script = nullptr;
    VideoPlayer* player = nullptr;
};

TEST_F(MoviePlayerSceneTest, TheLoadingAlertStaysUntilTheFirstFrameWhichShowsThePlayButton) {
    Open(MovieFile(2.0));
    EXPECT_NE(Shown("AlertObject/LoadingAlert"), nullptr);
    EXPECT_FALSE(ButtonShown());
    EXPECT_NE(Shown("BottomControlBG/BackButton"), nullptr) << "back works while loading";
    ASSERT_TRUE(WaitForFirstFrame()) << player->LastError();
    EXPECT_EQ(Shown("AlertObject/LoadingAlert"), nullptr);
    EXPECT_EQ(S().Find("LoadingAlert", true), nullptr) << "destroyed, not hidden";
    EXPECT_EQ(Shown("AlertObject/PlayErrorAlert"), nullptr);
    EXPECT_TRUE(player->IsPlaying());
    EXPECT_EQ(player->GetSource(), AppObject::movieURL().value());
}

TEST_F(MoviePlayerSceneTest, PressesPauseThenPlayWithTheirLooksAfterTheScenesOwnLook) {
    Open(MovieFile(4.0));
    ASSERT_TRUE(WaitForFirstFrame()) << player->LastError();
    const TexturePtr ownLook = ButtonLook();
    EXPECT_NE(ownLook, script->materials[0]->GetMainTexture());

    GazeAt("PlayControlButton");
    EXPECT_TRUE(player->IsPaused());
    EXPECT_FALSE(script->PlayFlg());
    EXPECT_EQ(ButtonLook(), script->materials[0]->GetMainTexture());
    const double pausedAt = player->Time();
    RunForWallClock(400ms);
    EXPECT_NEAR(player->Time(), pausedAt, 0.05) << "a paused movie stands still";

    GazeAt("PlayControlButton");
    EXPECT_TRUE(player->IsPlaying());
    EXPECT_TRUE(script->PlayFlg());
    EXPECT_EQ(ButtonLook(), script->materials[1]->GetMainTexture());
    EXPECT_TRUE(RunForUntil([&] { return player->Time() > pausedAt + 0.2; }, 10s));
}

TEST_F(MoviePlayerSceneTest, AMovieThatEndsStartsAgainWithoutAPress) {
    Open(MovieFile(1.0));
    ASSERT_TRUE(WaitForFirstFrame()) << player->LastError();
    ASSERT_TRUE(RunForUntil([&] { return player->Time() > 0.6; }));
    // Back near the start after the end, playing, with no alert and the button still there.
    ASSERT_TRUE(RunForUntil([&] { return player->IsPlaying() && player->Time() < 0.4; }));
    ASSERT_TRUE(RunForUntil([&] { return player->Time() > 0.6; }));
    EXPECT_TRUE(script->PlayFlg());
    EXPECT_TRUE(ButtonShown());
    EXPECT_EQ(S().Find("LoadingAlert", true), nullptr);
    EXPECT_EQ(Shown("AlertObject/PlayErrorAlert"), nullptr);
}

// A pause pressed while the movie starts over (a short movie looping on a slow machine) finds
// the player reopening: the movie then holds at its first frame, as the paused look says.
TEST_F(MoviePlayerSceneTest, APausePressedWhileTheMovieStartsOverHoldsItAtItsFirstFrame) {
    Open(MovieFile(1.0));
    ASSERT_TRUE(WaitForFirstFrame()) << player->LastError();
    ASSERT_TRUE(RunForUntil([&] { return !player->IsPrepared(); })) << "the movie did not start over";
    script->PlayControlBtn_Click(nullptr);
    EXPECT_FALSE(script->PlayFlg());
    EXPECT_EQ(ButtonLook(), script->materials[0]->GetMainTexture());
    ASSERT_TRUE(RunForUntil([&] { return player->IsPaused(); })) << "the movie did not hold; " << player->LastError();
    // The time reports sent before the pause have come in by then.
    RunForWallClock(200ms);
    const double pausedAt = player->Time();
    RunForWallClock(600ms);
    EXPECT_TRUE(player->IsPaused());
    EXPECT_NEAR(player->Time(), pausedAt, 0.05) << "the paused movie played on";

    script->PlayControlBtn_Click(nullptr);
    EXPECT_TRUE(player->IsPlaying());
    EXPECT_TRUE(RunForUntil([&] { return player->Time() > pausedAt + 0.2; }, 10s));
}

TEST_F(MoviePlayerSceneTest, AMovieThatCannotBePlayedShowsTheErrorAlertAndBackStillWorks) {
    std::ofstream(contentDir / "broken.mp4") << "this is not a movie at all";
    test::TempDir elsewhere;
    ASSERT_TRUE(test::MakeTestMovie(elsewhere.Path() / "outside.mp4", 1.0));
    struct Case {
        const char* label;
        std::string url;
        bool byButton;  // leave by the back button (else the back key)
        float heading;  // where the user looks
    };
    const std::vector<Case> cases{
        {"missing file", "file://" + (contentDir / "missing.mp4").string(), true, 0.0f},
        {"unreachable stream", "http://127.0.0.1:" + std::to_string(test::ClosedPort()) + "/movie.mp4", false, 120.0f},
        {"undecodable file", "file://" + (contentDir / "broken.mp4").string(), false, 250.0f},
        {"file outside the downloads", "file://" + (elsewhere.Path() / "outside.mp4").string(), true, 300.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        HeadTracking::Current().Hold(QuatFromEulerDegrees({0.0f, c.heading, 0.0f}));
        Open(c.url);
        ASSERT_TRUE(RunForUntil([&] { return Shown("AlertObject/PlayErrorAlert") != nullptr; }));
        // In front of the user, wherever they looked when the report came.
        const glm::vec3 at = Shown("AlertObject/PlayErrorAlert")->GetTransform().GetPosition();
        const float alertHeading = std::fmod(glm::degrees(std::atan2(at.x, at.z)) + 360.0f, 360.0f);
        EXPECT_NEAR(std::fmod(alertHeading - c.heading + 540.0f, 360.0f) - 180.0f, 0.0f, 0.5f);
        EXPECT_EQ(S().Find("LoadingAlert", true), nullptr);
        EXPECT_FALSE(ButtonShown());
        EXPECT_NE(Shown("PlayErrorAlert/CloseButton"), nullptr);
        EXPECT_NE(Shown("PlayErrorAlert/Message"), nullptr);
        const std::size_t loads = E().Scenes().LoadCount();
        if (c.byButton) {
            GazeAt("PlayErrorAlert/CloseButton");
            EXPECT_EQ(Shown("AlertObject/PlayErrorAlert"), nullptr) << "closed";
            EXPECT_EQ(E().Scenes().CurrentName(), Constants::SCENE_NAME_MOVIE_PLAYER) << "closing does not leave";
            GazeAt("BackButton");
            EXPECT_NE(AppObject::selectedContentDto(), nullptr) << "the back button keeps the content";
        } else {
            HoldBackKey(6);
            EXPECT_EQ(AppObject::selectedContentDto(), nullptr) << "the back key clears the content";
        }
        RunFrames(1);
        EXPECT_EQ(E().Scenes().CurrentName(), Constants::SCENE_NAME_CONTENT);
        EXPECT_EQ(E().Scenes().LoadCount(), loads + 1);
        EXPECT_FALSE(AppObject::movieURL().has_value());
    }
}

TEST_F(MoviePlayerSceneTest, TheBackKeyHeldForSixFramesLeavesOnce) {
    Open(MovieFile(2.0));
    ASSERT_TRUE(WaitForFirstFrame()) << player->LastError();
    const std::size_t loads = E().Scenes().LoadCount();
    HoldBackKey(6);
    RunFrames(5);
    EXPECT_EQ(E().Scenes().CurrentName(), Constants::SCENE_NAME_CONTENT);
    EXPECT_EQ(E().Scenes().LoadCount(), loads + 1);
    EXPECT_FALSE(AppObject::movieURL().has_value());
    EXPECT_EQ(AppObject::selectedContentDto(), nullptr);
}

TEST_F(MoviePlayerSceneTest, TheGearButtonPausesInTheHeadMountedMode) {
    AppObject::isGyroFlg() = false;
    AppObject::isVRMode() = true;
    Open(MovieFile(4.0));
    ASSERT_TRUE(WaitForFirstFrame()) << player->LastError();
    PressGearButton();
    EXPECT_TRUE(player->IsPaused());
    EXPECT_FALSE(script->PlayFlg());
    EXPECT_EQ(ButtonLook(), script->materials[0]->GetMainTexture());
    // On a paused movie the gear changes nothing; the next press of the button plays.
    PressGearButton();
    EXPECT_TRUE(player->IsPaused());
    GazeAt("PlayControlButton");
    EXPECT_TRUE(player->IsPlaying());
    EXPECT_EQ(ButtonLook(), script->materials[1]->GetMainTexture());
}

TEST_F(MoviePlayerSceneTest, TheGearButtonIsNotActedUponInHandHeldModes) {
    Open(MovieFile(4.0));
    ASSERT_TRUE(WaitForFirstFrame()) << player->LastError();
    PressGearButton();
    EXPECT_TRUE(player->IsPlaying());
    EXPECT_TRUE(script->PlayFlg());
}

TEST_F(MoviePlayerSceneTest, TheReticleShowsOnlyWhileLookingDownTowardsTheBar) {
    Open(MovieFile(2.0));
    SceneObject* reticle = S().Find("Main Camera/VRCameraUI/GUIReticle", true);
    ASSERT_NE(reticle, nullptr);
    struct Case {
        float pitch, heading;
        bool shown;
    };
    // The heading must differ from the start's for the band to count; at the start heading the
    // reticle keeps its state.
    const std::vector<Case> cases{{38.0f, 10.0f, true},  {37.9f, 10.0f, false}, {90.0f, 10.0f, true},
                                  {60.0f, 200.0f, true}, {0.0f, 10.0f, false},  {300.0f, 10.0f, false},
                                  {60.0f, 0.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "pitch " << c.pitch << " heading " << c.heading);
        HeadTracking::Current().Hold(QuatFromEulerDegrees({c.pitch, c.heading, 0.0f}));
        RunFrames(2);
        EXPECT_EQ(reticle->IsActiveSelf(), c.shown);
    }
}

TEST_F(MoviePlayerSceneTest, InTheFingerDragModeGazeIsOffAndTheReticleClear) {
    AppObject::isGyroFlg() = false;
    AppObject::isVRMode() = false;
    Open(MovieFile(2.0));
    SceneObject* camera = S().Find("Main Camera");
    EXPECT_FALSE(camera->GetComponent<EyeRaycaster>()->IsEnabled());
    EXPECT_EQ(S().Find("VRCameraUI/GUIReticle", true)->GetComponent<Reticle>()->GetAlpha(), 0.0f);
    // Looking at the button selects nothing: buttons are tapped in this mode.
    ASSERT_TRUE(WaitForFirstFrame()) << player->LastError();
    SceneObject* button = S().Find("PlayControlButton");
    const glm::vec3 d = glm::normalize(button->GetTransform().GetPosition());
    camera->GetTransform().SetLocalEulerAngles({glm::degrees(-std::asin(d.y)), 0.0f, 0.0f});
    RunFrames(kGazeFillFrames * 2);
    EXPECT_TRUE(player->IsPlaying());
}

TEST_F(MoviePlayerSceneTest, TheBarStandsAtTheSamePlaceAndTiltInEveryMode) {
    // The head-mounted mode places and tilts the bar's plate when the bar starts; the other
    // modes get the same height, distance and tilt from the scene, but straight below the
    // middle of the view (the viewer's place is 0.02 to the right), and only those modes
    // follow the finger.
    struct Mode {
        bool gyro, vr;
        bool tracked;
    };
    std::optional<glm::vec3> position;
    std::optional<glm::quat> rotation;
    const std::string url = MovieFile(1.0);
    for (const Mode m : {Mode{false, false, false}, Mode{true, false, true}, Mode{false, true, true}}) {
        SCOPED_TRACE(::testing::Message() << "gyro " << m.gyro << " vr " << m.vr);
        AppObject::isGyroFlg() = m.gyro;
        AppObject::isVRMode() = m.vr;
        Open(url);
        SceneObject* plate = S().Find("BottomControl/BottomControlBG");
        ASSERT_NE(plate, nullptr);
        const glm::vec3 p = plate->GetTransform().GetPosition();
        const glm::quat q = plate->GetTransform().GetRotation();
        if (!position) {
            position = p;
            rotation = q;
        }
        EXPECT_NEAR(glm::length(glm::vec2(p.y, p.z) - glm::vec2(position->y, position->z)), 0.0f, 1e-4f);
        EXPECT_NEAR(p.x, m.vr ? 0.02f : 0.0f, 1e-4f);
        EXPECT_NEAR(std::abs(glm::dot(q, *rotation)), 1.0f, 1e-4f);
        EXPECT_NEAR(plate->GetTransform().GetEulerAngles().x, 70.0f, 0.01f);
        SceneObject* camera = S().Find("Main Camera");
        EXPECT_EQ(camera->GetComponent<TrackedCamera>()->IsEnabled(), m.tracked);
        EXPECT_EQ(camera->GetComponent<CameraRotateGesture>()->IsEnabled(), !m.gyro);
    }
}

TEST_F(MoviePlayerSceneTest, StreamsFromTheServerWithRangeRequests) {
    test::TempDir site;
    fs::create_directories(site.Path() / "movies");
    ASSERT_TRUE(test::MakeTestMovie(site.Path() / "movies" / "pattern.mp4", 3.0));
    site.Write("catalogue.json", R"({"channels": [{"channel_id": "1", "title": "Movies", "summary": "", "disp_order": "1",
      "thumbnail_url": "", "contents": [{"content_id": "10", "channel_id": "1", "title": "Pattern", "disp_order": "1",
      "play_type": "video", "container": "movies", "download_url": "movies/pattern.mp4",
      "streaming_url": "movies/pattern.mp4", "thumbnail_url": ""}]}]})");
    test::ServerProcess server;
    ASSERT_TRUE(server.Start(site.Path())) << server.Error();
    Open(server.BaseUrl() + "files/movies/pattern.mp4");
    ASSERT_TRUE(WaitForFirstFrame()) << player->LastError();
    EXPECT_EQ(S().Find("LoadingAlert", true), nullptr);
    EXPECT_TRUE(server.WaitForLog("GET /files/movies/pattern.mp4 206")) << server.StderrText();
    player->Seek(2.0);
    ASSERT_TRUE(RunForUntil([&] { return player->Time() >= 2.0; }));
    EXPECT_EQ(Shown("AlertObject/PlayErrorAlert"), nullptr);
}

// An HLS stream of two renditions from the real server: the player starts on the widest one the
// device's textures hold (the narrow one when they are small), plays it, seeks in it and loops.
TEST_F(MoviePlayerSceneTest, PlaysAnHlsStreamOfTheRenditionTheDeviceDrawsSeeksAndLoops) {
    test::TempDir site;
    ASSERT_TRUE(test::MakeTestHls(site.Path() / "hls", 3.0));
    site.Write("catalogue.json", R"({"channels": [{"channel_id": "1", "title": "Movies", "summary": "", "disp_order": "1",
      "thumbnail_url": "", "contents": [{"content_id": "11", "channel_id": "1", "title": "Pattern", "disp_order": "1",
      "play_type": "video", "streaming_url": "hls/master.m3u8", "thumbnail_url": ""}]}]})");
    test::ServerProcess server;
    ASSERT_TRUE(server.Start(site.Path())) << server.Error();
    struct Device {
        int maxTextureSide;  // 0: the platform's
        int width;           // of the rendition it plays
        const char* folder;
    };
    for (const Device& device : {Device{0, 256, "v0"}, Device{200, 128, "v1"}}) {
        SCOPED_TRACE("texture limit " + std::to_string(device.maxTextureSide));
        GpuContext::OverrideMaxTextureSize(device.maxTextureSide);
        Open(server.BaseUrl() + "files/hls/master.m3u8");
        ASSERT_TRUE(WaitForFirstFrame()) << player->LastError();
        // Without a GL context the first frame is reported when playback starts; the video's
        // size may come a moment later.
        EXPECT_TRUE(RunForUntil([&] { return player->VideoWidth() != 0; }));
        EXPECT_EQ(player->VideoWidth(), device.width);
        EXPECT_TRUE(server.WaitForLog(std::string("GET /files/hls/") + device.folder + "/seg0.ts 20")) << server.StderrText();
        player->Seek(2.0);
        ASSERT_TRUE(RunForUntil([&] { return player->Time() >= 2.0; }));
        // Past the end it starts over by itself.
        ASSERT_TRUE(RunForUntil([&] { return player->IsPlaying() && player->Time() < 0.5; }));
        EXPECT_EQ(Shown("AlertObject/PlayErrorAlert"), nullptr);
        GpuContext::OverrideMaxTextureSize(0);
    }
}

}  // namespace
}  // namespace vr360
