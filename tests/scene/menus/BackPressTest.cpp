// The back key as a person presses it: held for several frames, across the scene load that the
// press itself causes. One press leaves one scene and does nothing in the scene it opens; a press
// that was already down when a scene loaded never counts in that scene.

#include <vector>

#include "core/AppObject.h"
#include "core/Constants.h"
#include "MenuTestSupport.h"

namespace vr360 {
namespace {

using test::MenuSceneTest;

class BackPressTest : public MenuSceneTest {
protected:
    // Reaches `scene` the way a user does: from the menu, through Next or a page button.
    void Reach(const std::vector<std::string>& clicks) {
        Open(Constants::SCENE_NAME_MENU);
        for (const std::string& path : clicks) {
            Click(path);
            RunFrames(1);
        }
    }

    int EndAlerts() {
        int alerts = 0;
        S().ForEachObject([&](SceneObject& o) { alerts += o.GetName() == "EndAlert"; });
        return alerts;
    }
};

TEST_F(BackPressTest, OnePressHeldForSeveralFramesGoesBackOneSceneAndNoFurther) {
    struct Case {
        const char* label;
        bool goggles;
        std::vector<std::string> clicks;
        const std::string& from;
        const std::string& to;
        int heldFrames;
    };
    const std::vector<Case> cases{
        {"SelectGyro", false, {"NextBtn"}, Constants::SCENE_NAME_SELECT_GYRO, Constants::SCENE_NAME_MENU, 6},
        {"SelectVR", true, {"NextBtn"}, Constants::SCENE_NAME_SELECT_VR, Constants::SCENE_NAME_MENU, 6},
        {"Help from Menu", false, {"HelpButton"}, Constants::SCENE_NAME_HELP, Constants::SCENE_NAME_MENU, 6},
        {"License from Menu", true, {"LicenseButton"}, Constants::SCENE_NAME_LICENSE, Constants::SCENE_NAME_MENU, 6},
        // Two scenes deep: the press must not walk Help -> SelectGyro -> Menu -> end alert.
        {"Help from SelectGyro", false, {"NextBtn", "HelpButton"}, Constants::SCENE_NAME_HELP,
         Constants::SCENE_NAME_SELECT_GYRO, 6},
        {"License from SelectVR, held long", true, {"NextBtn", "LicenseButton"}, Constants::SCENE_NAME_LICENSE,
         Constants::SCENE_NAME_SELECT_VR, 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        AppObject::isGoggles() = c.goggles;
        Reach(c.clicks);
        ASSERT_EQ(CurrentScene(), c.from);
        HoldBackKey(c.heldFrames);
        RunFrames(3);
        EXPECT_EQ(CurrentScene(), c.to);
        EXPECT_EQ(EndAlerts(), 0);
    }
}

TEST_F(BackPressTest, APressThatBeganBeforeTheSceneLoadedDoesNotCountInIt) {
    Open(Constants::SCENE_NAME_MENU);
    // The key goes down in the very frame in which the Help page loads.
    Get<Selectable>("HelpButton")->OnPointerClick();
    E().GetInput().SetKey(Key::Escape, true);
    RunFrames(6);
    ASSERT_EQ(CurrentScene(), Constants::SCENE_NAME_HELP);
    E().GetInput().SetKey(Key::Escape, false);
    RunFrames(2);
    EXPECT_EQ(CurrentScene(), Constants::SCENE_NAME_HELP);

    // A new press on the page counts.
    HoldBackKey(6);
    RunFrames(2);
    EXPECT_EQ(CurrentScene(), Constants::SCENE_NAME_MENU);
    EXPECT_EQ(EndAlerts(), 0);
}

TEST_F(BackPressTest, APressAndReleaseBetweenTwoFramesStillCountsOnce) {
    AppObject::isGoggles() = false;
    Reach({"NextBtn", "HelpButton"});
    ASSERT_EQ(CurrentScene(), Constants::SCENE_NAME_HELP);
    E().GetInput().SetKey(Key::Escape, true);
    E().GetInput().SetKey(Key::Escape, false);
    RunFrames(4);
    EXPECT_EQ(CurrentScene(), Constants::SCENE_NAME_SELECT_GYRO);
}

}  // namespace
}  // namespace vr360
