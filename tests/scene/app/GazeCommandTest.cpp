// The script command `gaze PATH` against the real gaze kit: it turns the view to the object and
// holds it there until the radial timer selects it.

#include <gtest/gtest.h>

#include "app/GazeCommands.h"
#include "app/ScriptDriver.h"
#include "core/AppObject.h"
#include "engine/gaze/EyeRaycaster.h"
#include "engine/gaze/GazeTarget.h"
#include "engine/gaze/RadialTimer.h"
#include "engine/render/Camera.h"
#include "engine/render/Collider.h"
#include "engine/scene/EulerAngles.h"
#include "engine/xr/HeadTracking.h"
#include "support/EngineTestSupport.h"
#include "vr/VRButton.h"

namespace vr360 {
namespace {

class GazeCommand : public test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        E().Scenes().Register("Gaze", [this](Scene& scene) {
            SceneObject* camera = scene.CreateObject("Main Camera");
            camera->SetTag("MainCamera");
            camera->AddComponent<Camera>();
            RadialTimer* timer = camera->AddComponent<RadialTimer>();
            camera->AddComponent<EyeRaycaster>();
            AddButton(scene, "Left", -60.0f, timer, &leftSelections);
            AddButton(scene, "Right", 75.0f, timer, &rightSelections);
            AddButton(scene, "Hidden", 180.0f, timer, &hiddenSelections)->SetActive(false);
        });
        E().Scenes().LoadScene("Gaze");
    }
    void TearDown() override {
        // A fresh head for the next test: the last gaze left this one turned.
        EngineTest::TearDown();
    }

    SceneObject* AddButton(Scene& scene, const std::string& name, float headingDegrees, RadialTimer* timer, int* count) {
        SceneObject* object = scene.CreateObject(name);
        const glm::quat turn = QuatFromEulerDegrees({10.0f, headingDegrees, 0.0f});
        object->GetTransform().SetPosition(turn * glm::vec3(0.0f, 0.0f, 5.0f));
        object->GetTransform().SetRotation(turn);
        object->AddComponent<BoxCollider>();
        auto* button = object->AddComponent<VRButton>();
        button->m_RadialTimer = timer;
        button->m_InteractiveItem = object->AddComponent<GazeTarget>();
        button->callbackOnSelectComplete = [count](SceneObject*) { ++*count; };
        return object;
    }

    std::string Run(const std::string& text) {
        ScriptDriver driver(E());
        RegisterGazeCommands(driver);
        if (!driver.LoadText(text)) return driver.Failure()->Describe();
        driver.Attach();
        for (int i = 0; i < 3000 && !driver.IsFinished(); ++i) E().RunFrame();
        return driver.HasFailed() ? driver.Failure()->Describe() : std::string();
    }

    int leftSelections = 0, rightSelections = 0, hiddenSelections = 0;
};

TEST_F(GazeCommand, SelectsTheGazedButtonOnlyAndInTheRingsTime) {
    const double start = E().GetClock().Time();
    EXPECT_EQ(Run("gaze Right\n"), "");
    EXPECT_EQ(rightSelections, 1);
    EXPECT_EQ(leftSelections, 0);
    // The ring takes its selection duration (1.5 s by default) and no more than a few frames on top.
    EXPECT_GE(E().GetClock().Time() - start, 1.5 - 1e-6);
    EXPECT_LT(E().GetClock().Time() - start, 1.7);

    EXPECT_EQ(Run("gaze Left\ngaze Right\n"), "");
    EXPECT_EQ(leftSelections, 1);
    EXPECT_EQ(rightSelections, 2);
}

// After the selection the head stays where the gaze left it, as a person's does: the tracking
// is no longer held, and its source goes on from the button's direction, not from straight ahead.
TEST_F(GazeCommand, TheHeadStaysTurnedToTheButtonAfterTheSelection) {
    HeadTracking::Current().SetSource(std::make_unique<DesktopPoseSource>());
    EXPECT_EQ(Run("gaze Right\n"), "");
    EXPECT_EQ(rightSelections, 1);
    EXPECT_FALSE(HeadTracking::Current().IsHeld());
    RunFrames(5);
    const glm::vec3 euler = EulerDegreesFromQuat(HeadTracking::Current().Orientation());
    EXPECT_NEAR(euler.y, 75.0f, 1.0f);
    EXPECT_NEAR(euler.x, 10.0f, 1.0f);
    // The next gaze turns it on from there.
    EXPECT_EQ(Run("gaze Left\n"), "");
    EXPECT_NEAR(EulerDegreesFromQuat(HeadTracking::Current().Orientation()).y, 300.0f, 1.0f);
}

// `look` turns the head to the object and leaves it there; it selects nothing itself (resting
// there for the ring's time would press a button, as it does in the viewer).
TEST_F(GazeCommand, LookTurnsTheHeadWithoutSelecting) {
    HeadTracking::Current().SetSource(std::make_unique<DesktopPoseSource>());
    EXPECT_EQ(Run("look Left\nframes 2\n"), "");
    EXPECT_EQ(leftSelections, 0);
    EXPECT_NEAR(EulerDegreesFromQuat(HeadTracking::Current().Orientation()).y, 300.0f, 1.0f);
    EXPECT_EQ(Run("look Nowhere\n"), "script line 1: `look Nowhere`: Nowhere did not appear within 10 s");
}

TEST_F(GazeCommand, FailsAfterTenSecondsWhenNothingCanBeSelected) {
    EXPECT_EQ(Run("gaze Nowhere\n"), "script line 1: `gaze Nowhere`: Nowhere was not selected by gaze within 10 s");
    EXPECT_EQ(Run("frames 1\ngaze Hidden\n"), "script line 2: `gaze Hidden`: Hidden was not selected by gaze within 10 s");
    EXPECT_EQ(hiddenSelections, 0);
    EXPECT_EQ(Run("gaze\n"), "script line 1: `gaze`: usage: gaze PATH");
}

}  // namespace
}  // namespace vr360
