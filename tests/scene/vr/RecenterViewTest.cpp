// The R key in the 3D scenes as the app builds them (a player and a list), in each viewing mode:
// what lies ahead of the user becomes the content's front (heading 0), the pitch stays, and the
// view goes on turning from there.

#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "core/AppObject.h"
#include "core/Constants.h"
#include "engine/gaze/RadialTimer.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "engine/scene/EulerAngles.h"
#include "engine/xr/HeadTracking.h"
#include "service/ContentDto.h"
#include "support/MediaFiles.h"
#include "support/PlayerSceneTestSupport.h"
#include "vr/RecenterView.h"

namespace vr360 {
namespace {

namespace fs = std::filesystem;

struct Mode {
    const char* name;
    bool gyro, vr;
};

// The difference of two headings, -180 to 180.
float HeadingGap(float a, float b) { return std::fmod(a - b + 540.0f, 360.0f) - 180.0f; }

class RecenterViewTest : public test::PlayerSceneTest, public ::testing::WithParamInterface<Mode> {
protected:
    void SetUp() override {
        PlayerSceneTest::SetUp();
        AppObject::isGyroFlg() = GetParam().gyro;
        AppObject::isVRMode() = GetParam().vr;
        // The head as a source that moves on from where it is turned to, as a gyroscope does.
        auto source = std::make_unique<FixedPoseSource>();
        head = source.get();
        HeadTracking::Current().Hold(std::nullopt);
        HeadTracking::Current().SetSource(std::move(source));
    }

    void OpenScene(const std::string& name) {
        if (name == Constants::SCENE_NAME_MOVIE_PLAYER) {
            const fs::path dir = mDataDir.Path() / Constants::CONTENTS_DIR / "c1";
            fs::create_directories(dir);
            ASSERT_TRUE(test::MakeTestMovie(dir / "movie.mp4", 1.0));
            AppObject::movieURL() = "file://" + (dir / "movie.mp4").string();
            AppObject::selectedContentDto() = std::make_shared<ContentDto>();
        }
        LoadAndRun(name);
        RunFrames(2);
        ASSERT_EQ(E().Scenes().CurrentName(), name);
        camera = S().Find("Main Camera");
        ASSERT_NE(camera, nullptr);
    }

    // The user looks at `euler` (pitch, heading): by hand in the drag mode, by head otherwise.
    void Look(glm::vec3 euler) {
        if (GetParam().gyro || GetParam().vr) {
            head->SetOrientation(QuatFromEulerDegrees(euler));
        } else {
            camera->GetTransform().SetLocalEulerAngles(euler);
        }
        RunFrames(2);
    }
    // Turns on from where the view is, as a person turns (the head, or a drag of the view).
    void TurnBy(float degrees) {
        if (GetParam().gyro || GetParam().vr) {
            head->SetOrientation(QuatFromEulerDegrees({0.0f, degrees, 0.0f}) * head->Orientation());
        } else {
            glm::vec3 a = camera->GetTransform().GetLocalEulerAngles();
            camera->GetTransform().SetLocalEulerAngles({a.x, a.y + degrees, 0.0f});
        }
        RunFrames(2);
    }
    void PressR() {
        E().GetInput().SetKey(Key::R, true);
        RunFrames(4);  // held for a few frames, as a person presses: one recenter
        E().GetInput().SetKey(Key::R, false);
        RunFrames(2);
    }
    glm::vec3 View() { return EulerDegreesFromQuat(camera->GetTransform().GetRotation()); }
    float Pitch() {
        const float p = WrapDegrees360(View().x);
        return p > 180.0f ? p - 360.0f : p;
    }

    FixedPoseSource* head = nullptr;
    SceneObject* camera = nullptr;
};

TEST_P(RecenterViewTest, RMakesWhatIsAheadTheFrontKeepsThePitchAndTheViewTurnsOnFromThere) {
    for (const std::string& scene : {Constants::SCENE_NAME_MOVIE_PLAYER, Constants::SCENE_NAME_CHANNEL}) {
        SCOPED_TRACE(scene);
        OpenScene(scene);
        Look({20.0f, 130.0f, 0.0f});
        ASSERT_NEAR(HeadingGap(View().y, 130.0f), 0.0f, 0.5f);
        PressR();
        EXPECT_NEAR(HeadingGap(View().y, 0.0f), 0.0f, 0.5f);
        EXPECT_NEAR(Pitch(), 20.0f, 0.5f);
        // A second press where the front already is changes nothing.
        PressR();
        EXPECT_NEAR(HeadingGap(View().y, 0.0f), 0.0f, 0.5f);
        TurnBy(30.0f);
        EXPECT_NEAR(HeadingGap(View().y, 30.0f), 0.0f, 0.5f) << "the view goes on from the new front";
    }
}

TEST_P(RecenterViewTest, ADoubleTapOnTheViewRecentersHandHeldOnly) {
    // Taps a finger makes at `at`: down one frame, up the next, `gapFrames` between the two.
    const auto doubleTap = [this](glm::vec2 first, glm::vec2 second, int gapFrames) {
        for (const glm::vec2 at : {first, second}) {
            E().GetInput().SetTouches({Touch{0, at, {0, 0}, TouchPhase::Began}});
            RunFrames(1);
            E().GetInput().SetTouches({Touch{0, at, {0, 0}, TouchPhase::Ended}});
            RunFrames(1);
            E().GetInput().SetTouches({});
            RunFrames(gapFrames);
        }
    };
    struct Case {
        const char* label;
        int gapFrames;      // between the first tap's end and the second's start (60 a second)
        float apartPixels;  // between the two taps
        bool onButton;
        bool recenters;
    };
    const Case cases[] = {
        {"a quick double tap", 8, 0.0f, false, true},
        {"the taps a little apart", 8, 20.0f, false, true},
        {"too slow", 30, 0.0f, false, false},
        {"too far apart", 8, 200.0f, false, false},
        {"on a button", 8, 0.0f, true, false},
    };
    const bool handHeld = !GetParam().vr;
    OpenScene(Constants::SCENE_NAME_MOVIE_PLAYER);
    SceneObject* button = S().Find("SkipAheadButton");
    ASSERT_NE(button, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Look({20.0f, 130.0f, 0.0f});
        glm::vec2 at(Screen::Width() * 0.5f, Screen::Height() * 0.5f);
        if (c.onButton) {
            // Looking down at the bar, the finger on one of its buttons.
            Look({55.0f, 130.0f, 0.0f});
            at = glm::vec2(Camera::Main()->WorldToScreenPoint(button->GetTransform().GetPosition()));
        }
        doubleTap(at, at + glm::vec2(c.apartPixels, 0.0f), c.gapFrames);
        const bool recentered = std::abs(HeadingGap(View().y, 0.0f)) < 0.5f;
        EXPECT_EQ(recentered, c.recenters && handHeld);
        if (!recentered) {
            EXPECT_NEAR(HeadingGap(View().y, 130.0f), 0.0f, 0.5f);
        }
    }
}

TEST_P(RecenterViewTest, InTheViewerAGazeHeldOnTheFloorRecentersOnceTheRingIsFull) {
    const bool viewer = GetParam().vr;
    for (const std::string& scene : {Constants::SCENE_NAME_MOVIE_PLAYER, Constants::SCENE_NAME_CHANNEL}) {
        SCOPED_TRACE(scene);
        OpenScene(scene);
        auto* recenter = camera->GetComponent<RecenterView>();
        auto* ring = camera->GetComponent<RadialTimer>();
        ASSERT_NE(recenter, nullptr);
        ASSERT_NE(ring, nullptr);
        const int dwellFrames = static_cast<int>(std::lround(ring->SelectionSeconds() * 60.0f));
        // Down at the floor, but up again before the ring is full: nothing turns.
        Look({80.0f, 130.0f, 0.0f});
        EXPECT_EQ(recenter->IsFloorGazeFilling(), viewer);
        RunFrames(dwellFrames - 20);
        Look({20.0f, 130.0f, 0.0f});
        EXPECT_FALSE(ring->IsVisible()) << "the ring empties as the gaze leaves the floor";
        EXPECT_NEAR(HeadingGap(View().y, 130.0f), 0.0f, 0.5f);
        // Held for the dwell time: the front turns to where the user faces; the pitch stays.
        Look({80.0f, 130.0f, 0.0f});
        RunFrames(dwellFrames + 2);
        if (!viewer) {
            EXPECT_NEAR(HeadingGap(View().y, 130.0f), 0.0f, 0.5f) << "hand-held the floor is only the floor";
            continue;
        }
        EXPECT_NEAR(HeadingGap(View().y, 0.0f), 0.0f, 0.5f);
        EXPECT_NEAR(Pitch(), 80.0f, 0.5f);
        EXPECT_FALSE(ring->IsVisible());
        // Staying there starts no second ring; leaving and coming back does.
        TurnBy(40.0f);
        RunFrames(dwellFrames + 2);
        EXPECT_NEAR(HeadingGap(View().y, 40.0f), 0.0f, 0.5f);
        Look({20.0f, 40.0f, 0.0f});
        Look({80.0f, 40.0f, 0.0f});
        EXPECT_TRUE(recenter->IsFloorGazeFilling());
        RunFrames(dwellFrames + 2);
        EXPECT_NEAR(HeadingGap(View().y, 0.0f), 0.0f, 0.5f);
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, RecenterViewTest,
                         ::testing::Values(Mode{"Drag", false, false}, Mode{"Motion", true, false}, Mode{"Viewer", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vr360
