// The movie player's time row, headless on the fixed clock with a real movie streamed by the
// real server: the labels, seeking by tap, by drag and by the J / L keys (with Shift), and the
// volume keys. mpv plays in wall-clock time, so waits on the movie are bounded by the wall
// clock. The movie is paused before each seek, so where it lands is not moved on by playback.

#include <chrono>
#include <cmath>

#include <gtest/gtest.h>

#include "core/AppObject.h"
#include "core/Constants.h"
#include "engine/media/VideoPlayer.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "engine/scene/EulerAngles.h"
#include "engine/xr/HeadTracking.h"
#include "engine/text/TextMesh.h"
#include "players/MovieTimeline.h"
#include "service/ContentDto.h"
#include "support/MediaFiles.h"
#include "support/PlayerSceneTestSupport.h"
#include "support/ServerProcess.h"
#include "support/TempDir.h"
#include "vr/KeyboardFocus.h"
#include "vr/VRButton.h"
#include "engine/render/Renderer.h"

namespace vr360 {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr double kMovieSeconds = 100.0;

TEST(MovieTimelineFormat, ShowsMinutesAndSecondsAndHoursFromAnHourOn) {
    struct Case {
        double seconds;
        const char* text;
    };
    for (const Case c : {Case{0.0, "0:00"}, Case{9.99, "0:09"}, Case{61.0, "1:01"}, Case{599.5, "9:59"},
                         Case{3599.0, "59:59"}, Case{3600.0, "1:00:00"}, Case{36061.0, "10:01:01"},
                         Case{-3.0, "0:00"}, Case{std::nan(""), "0:00"}}) {
        EXPECT_EQ(MovieTimeline::FormatPlayTime(c.seconds), c.text) << c.seconds;
    }
}

class MovieTimelineTest : public test::PlayerSceneTest {
protected:
    static void SetUpTestSuite() {
        sSite = new test::TempDir();
        fs::create_directories(sSite->Path() / "movies");
        sMovieMade = test::MakeTestMovie(sSite->Path() / "movies" / "long.mp4", kMovieSeconds);
        sSite->Write("catalogue.json", R"({"channels": [{"channel_id": "1", "title": "Movies", "summary": "",
          "disp_order": "1", "thumbnail_url": "", "contents": [{"content_id": "10", "channel_id": "1",
          "title": "Long", "disp_order": "1", "play_type": "video", "container": "movies",
          "download_url": "movies/long.mp4", "streaming_url": "movies/long.mp4", "thumbnail_url": ""}]}]})");
    }
    static void TearDownTestSuite() {
        delete sSite;
        sSite = nullptr;
    }

    void SetUp() override {
        PlayerSceneTest::SetUp();
        ASSERT_TRUE(sMovieMade);
        // The finger-drag mode: taps and drags on the bar, the view turned by hand.
        AppObject::isGyroFlg() = false;
        AppObject::isVRMode() = false;
        ASSERT_TRUE(server.Start(sSite->Path())) << server.Error();
    }

    void Open() {
        AppObject::movieURL() = server.BaseUrl() + "files/movies/long.mp4";
        AppObject::selectedContentDto() = std::make_shared<ContentDto>();
        LoadAndRun(Constants::SCENE_NAME_MOVIE_PLAYER);
        RunFrames(1);
        player = S().FindComponent<VideoPlayer>();
        timeline = S().FindComponent<MovieTimeline>();
        ASSERT_NE(player, nullptr);
        ASSERT_NE(timeline, nullptr);
        ASSERT_TRUE(RunForUntil([&] { return player->HasFirstFrame() && player->Duration() > 0.0; }))
            << player->LastError();
        // Looking down at the bar, as a user does to reach it.
        S().Find("Main Camera")->GetTransform().SetLocalEulerAngles({55.0f, 0.0f, 0.0f});
        RunFrames(1);
    }

    bool RunForUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 30s) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            if (done()) return true;
            RunFrames(1);
        }
        return done();
    }

    void Pause() {
        S().Find("PlayControlButton")->GetComponent<VRButton>()->Press();
        ASSERT_TRUE(player->IsPaused());
    }
    // Waits for the player to report a time within a second of `seconds`.
    bool LandsNear(double seconds) {
        return RunForUntil([&] { return std::abs(player->Time() - seconds) < 1.0; }, 15s);
    }

    glm::vec2 SeekBarPixel(float fraction) {
        SceneObject* bar = S().Find("Timeline/SeekBar");
        const float half = timeline->mSeekBarHalfLength;
        const glm::vec3 world = bar->GetTransform().TransformPoint(glm::vec3(-half + 2.0f * half * fraction, 0.0f, 0.0f));
        return glm::vec2(Camera::Main()->WorldToScreenPoint(world));
    }
    void Touch1(glm::vec2 at, glm::vec2 delta, TouchPhase phase) {
        E().GetInput().SetTouches({Touch{0, at, delta, phase}});
        RunFrames(1);
    }
    void HoldKeys(std::initializer_list<Key> keys, int frames) {
        for (Key k : keys) E().GetInput().SetKey(k, true);
        RunFrames(frames);
        for (Key k : keys) E().GetInput().SetKey(k, false);
        RunFrames(2);
    }
    // The head turned so that the gaze meets `world`, held there for `frames` frames.
    void GazeAtPoint(const glm::vec3& world, int frames) {
        const glm::vec3 d = glm::normalize(world - S().Find("Main Camera")->GetTransform().GetPosition());
        HeadTracking::Current().Hold(
            QuatFromEulerDegrees({glm::degrees(-std::asin(d.y)), glm::degrees(std::atan2(d.x, d.z)), 0.0f}));
        RunFrames(frames);
    }
    glm::vec3 SeekBarPoint(float fraction) {
        const float half = timeline->mSeekBarHalfLength;
        return S().Find("Timeline/SeekBar")->GetTransform().TransformPoint(glm::vec3(-half + 2.0f * half * fraction, 0.0f, 0.0f));
    }
    void LookAway() {
        HeadTracking::Current().Hold(QuatFromEulerDegrees({0.0f, 0.0f, 0.0f}));
        RunFrames(3);
    }
    std::string Label(const std::string& name) {
        return S().Find("Timeline/" + name)->GetComponent<TextMesh>()->GetText();
    }

    static test::TempDir* sSite;
    static bool sMovieMade;
    test::ServerProcess server;
    VideoPlayer* player = nullptr;
    MovieTimeline* timeline = nullptr;
};

test::TempDir* MovieTimelineTest::sSite = nullptr;
bool MovieTimelineTest::sMovieMade = false;

TEST_F(MovieTimelineTest, TheLabelsShowTheElapsedTimeAndTheLength) {
    Open();
    EXPECT_NEAR(player->Duration(), kMovieSeconds, 0.5);
    EXPECT_EQ(Label("TotalTime"), "1:40");
    Pause();
    player->Seek(75.4);
    ASSERT_TRUE(LandsNear(75.4));
    RunFrames(2);
    EXPECT_EQ(Label("ElapsedTime"), MovieTimeline::FormatPlayTime(player->Time()));
    EXPECT_EQ(Label("ElapsedTime").substr(0, 3), "1:1");
    // The knob stands at the playback position along the bar.
    const float half = timeline->mSeekBarHalfLength;
    const float knobX = S().Find("Timeline/SeekKnob")->GetTransform().GetLocalPosition().x;
    EXPECT_NEAR((knobX + half) / (2.0f * half), player->Time() / player->Duration(), 0.01);
}

TEST_F(MovieTimelineTest, ATapOnTheSeekBarSeeksThereWithoutTurningTheView) {
    Open();
    Pause();
    for (const float fraction : {0.75f, 0.2f}) {
        SCOPED_TRACE(fraction);
        const glm::vec3 angles = S().Find("Main Camera")->GetTransform().GetLocalEulerAngles();
        const glm::vec2 at = SeekBarPixel(fraction);
        Touch1(at, {0, 0}, TouchPhase::Began);
        Touch1(at, {0, 0}, TouchPhase::Ended);
        E().GetInput().SetTouches({});
        EXPECT_TRUE(LandsNear(fraction * player->Duration())) << player->Time();
        const glm::vec3 after = S().Find("Main Camera")->GetTransform().GetLocalEulerAngles();
        EXPECT_NEAR(glm::length(after - angles), 0.0f, 1e-3f);
    }
}

TEST_F(MovieTimelineTest, ADragMovesTheKnobWithTheFingerAndSeeksWhereItIsLetGo) {
    Open();
    Pause();
    const double before = player->Time();
    const glm::vec3 angles = S().Find("Main Camera")->GetTransform().GetLocalEulerAngles();
    glm::vec2 at = SeekBarPixel(0.1f);
    Touch1(at, {0, 0}, TouchPhase::Began);
    const glm::vec2 to = SeekBarPixel(0.6f);
    constexpr int kSteps = 8;
    for (int i = 1; i <= kSteps; ++i) {
        const glm::vec2 next = at + (to - at) / float(kSteps - i + 1);
        Touch1(next, next - at, TouchPhase::Moved);
        at = next;
    }
    ASSERT_TRUE(timeline->DragFraction().has_value());
    EXPECT_NEAR(*timeline->DragFraction(), 0.6f, 0.01f);
    EXPECT_NEAR(player->Time(), before, 0.2) << "no seek before the finger is lifted";
    Touch1(at, {0, 0}, TouchPhase::Ended);
    E().GetInput().SetTouches({});
    EXPECT_TRUE(LandsNear(0.6 * player->Duration())) << player->Time();
    const glm::vec3 after = S().Find("Main Camera")->GetTransform().GetLocalEulerAngles();
    EXPECT_NEAR(glm::length(after - angles), 0.0f, 1e-3f) << "the drag moved the knob, not the view";
    // The view turns again by a drag elsewhere.
    const glm::vec2 centre(Screen::Width() * 0.5f, Screen::Height() * 0.9f);
    Touch1(centre, {0, 0}, TouchPhase::Began);
    for (int i = 0; i < 5; ++i) Touch1(centre + glm::vec2(20.0f * (i + 1), 0), {20, 0}, TouchPhase::Moved);
    Touch1(centre + glm::vec2(100.0f, 0), {0, 0}, TouchPhase::Ended);
    E().GetInput().SetTouches({});
    EXPECT_GT(glm::length(S().Find("Main Camera")->GetTransform().GetLocalEulerAngles() - angles), 1.0f);
}

TEST_F(MovieTimelineTest, TheKeysSkipTenAndSixtySecondsOncePerPressInsideTheMovie) {
    Open();
    Pause();
    player->Seek(30.0);
    ASSERT_TRUE(LandsNear(30.0));
    struct Step {
        const char* label;
        std::initializer_list<Key> keys;
        double expected;
    };
    // Each press is held for several frames, as a person holds a key: it skips once. The skip
    // kept short of the end comes last: a paused movie left a second before its end may still
    // reach it and loop while the next steps run (on a loaded machine with the sanitizers).
    const Step steps[] = {
        {"L", {Key::L}, 40.0},
        {"J", {Key::J}, 30.0},
        {"Shift+J", {Key::Shift, Key::J}, 0.0},  // kept at the start
        {"Shift+L", {Key::Shift, Key::L}, 60.0},
        {"Shift+L again", {Key::Shift, Key::L}, kMovieSeconds - MovieTimeline::kEndMarginSeconds},  // kept short of the end
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.label);
        HoldKeys(s.keys, 6);
        EXPECT_TRUE(LandsNear(s.expected)) << player->Time();
        RunFrames(3);
    }
}

TEST_F(MovieTimelineTest, TabGoesOverTheBarsButtonsAndEnterPressesThemInEveryMode) {
    struct Mode {
        const char* label;
        bool gyro, stereo;
    };
    for (const Mode mode : {Mode{"drag", false, false}, Mode{"motion", true, false}, Mode{"viewer", true, true}}) {
        SCOPED_TRACE(mode.label);
        AppObject::isGyroFlg() = mode.gyro;
        AppObject::isVRMode() = mode.stereo;
        Open();
        auto* focus = S().FindComponent<KeyboardFocus>();
        ASSERT_NE(focus, nullptr);
        const auto focused = [&] { return focus->Focused() ? focus->Focused()->GetName() : std::string(); };
        // The first Tab shows the focus; shown once, it starts on the first button of each
        // movie opened after.
        if (focused().empty()) HoldKeys({Key::Tab}, 5);
        std::vector<std::string> seen{focused()};
        for (int i = 0; i < 4; ++i) {
            HoldKeys({Key::Tab}, 5);
            seen.push_back(focused());
        }
        // Left to right along the bar, then round to the first.
        EXPECT_EQ(seen, (std::vector<std::string>{"BackButton", "SkipBackButton", "PlayControlButton", "SkipAheadButton",
                                                  "BackButton"}));
        // The frame is drawn in the world, in front of the focused button (both eyes see it).
        SceneObject* frame = S().Find(KeyboardFocus::kFrameName);
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->GetParent()->GetName(), "BackButton");
        EXPECT_NE(frame->GetComponent<MeshRenderer>(), nullptr);
        HoldKeys({Key::Tab}, 5);
        HoldKeys({Key::Tab}, 5);
        ASSERT_EQ(focused(), "PlayControlButton");
        ASSERT_FALSE(player->IsPaused());
        HoldKeys({Key::Enter}, 6);
        EXPECT_TRUE(player->IsPaused()) << "one press, however long held";
        player->Seek(30.0);
        ASSERT_TRUE(LandsNear(30.0));
        HoldKeys({Key::Tab}, 5);
        ASSERT_EQ(focused(), "SkipAheadButton");
        HoldKeys({Key::Enter}, 6);
        EXPECT_TRUE(LandsNear(40.0)) << player->Time();
        EXPECT_EQ(focused(), "SkipAheadButton");
    }
}

TEST_F(MovieTimelineTest, AGazeRestingOnAPointOfTheSeekBarForTheDwellTimeSeeksThere) {
    AppObject::isGyroFlg() = true;  // gaze selects
    Open();
    Pause();
    constexpr int kDwellFrames = 90;  // 1.5 s at 60 Hz
    // A gaze that leaves before the ring is full seeks nowhere.
    GazeAtPoint(SeekBarPoint(0.3f), kDwellFrames - 10);
    ASSERT_TRUE(timeline->GazeFraction().has_value());
    EXPECT_NEAR(*timeline->GazeFraction(), 0.3f, 0.02f);
    const double before = player->Time();
    LookAway();
    EXPECT_FALSE(timeline->GazeFraction().has_value());
    RunFrames(kDwellFrames);
    EXPECT_NEAR(player->Time(), before, 0.2);
    // Resting on 0.3 for most of the time and then moving to 0.7: the dwell starts again there.
    GazeAtPoint(SeekBarPoint(0.3f), kDwellFrames - 10);
    GazeAtPoint(SeekBarPoint(0.7f), kDwellFrames - 10);
    EXPECT_NEAR(player->Time(), before, 0.2) << "no seek yet: the ring started again at 0.7";
    GazeAtPoint(SeekBarPoint(0.7f), 15);
    EXPECT_TRUE(LandsNear(0.7 * player->Duration())) << player->Time();
    LookAway();
}

TEST_F(MovieTimelineTest, TheTenSecondButtonsSkipByGaze) {
    AppObject::isGyroFlg() = true;
    Open();
    Pause();
    player->Seek(50.0);
    ASSERT_TRUE(LandsNear(50.0));
    GazeAtPoint(S().Find("SkipAheadButton")->GetTransform().GetPosition(), 95);
    LookAway();
    EXPECT_TRUE(LandsNear(60.0)) << player->Time();
    GazeAtPoint(S().Find("SkipBackButton")->GetTransform().GetPosition(), 95);
    LookAway();
    GazeAtPoint(S().Find("SkipBackButton")->GetTransform().GetPosition(), 95);
    LookAway();
    EXPECT_TRUE(LandsNear(40.0)) << player->Time();
}

TEST_F(MovieTimelineTest, NineAndZeroTurnTheVolumeDownAndUpWithinItsRange) {
    Open();
    EXPECT_EQ(player->Volume(), 100);
    HoldKeys({Key::Digit0}, 4);
    EXPECT_EQ(player->Volume(), 100);
    for (int i = 0; i < 3; ++i) HoldKeys({Key::Digit9}, 4);
    EXPECT_EQ(player->Volume(), 70);
    for (int i = 0; i < 12; ++i) HoldKeys({Key::Digit9}, 2);
    EXPECT_EQ(player->Volume(), 0);
    HoldKeys({Key::Digit0}, 3);
    EXPECT_EQ(player->Volume(), 10);
}

}  // namespace
}  // namespace vr360
