// "SelectGyro" and "SelectVR": toggles that write their flag at once, the disabled Start with
// goggles, Start with and without the countdown, no internet, and the back rules.

#include <vector>

#include "core/AppObject.h"
#include "core/Constants.h"
#include "engine/gaze/RadialTimer.h"
#include "menus/SelectGyroScript.h"
#include "menus/SelectVRScript.h"
#include "MenuTestSupport.h"

namespace vr360 {
namespace {

using test::MenuSceneTest;

// Drives the two selection scenes through simulated clicks and the back key, then checks the scene
// that is current, the shared AppObject flags and the state of the controls. The flags are set
// through references before Open, because the scenes take their first look from them as they
// start. Click delivers the press and runs one frame, so a scene change requested by the press can
// be checked on the next line. Flags and the network state carry over from one loop case to the
// next inside a test, so a case sets again what it relies on.
class SelectScenesTest : public MenuSceneTest {};

TEST_F(SelectScenesTest, SelectGyroWithGogglesShowsNextAndADisabledStart) {
    struct Case {
        bool goggles;
    };
    // The same build is opened twice, so the presence of Next, the state of Start and its sprite
    // are all shown to follow the goggles flag.
    for (const Case& c : {Case{true}, Case{false}}) {
        SCOPED_TRACE(c.goggles ? "goggles" : "no goggles");
        AppObject::isGoggles() = c.goggles;
        Open(Constants::SCENE_NAME_SELECT_GYRO);
        auto* script = S().FindComponent<SelectGyroScript>();
        EXPECT_EQ(Object("NextBtn") != nullptr, c.goggles);
        EXPECT_EQ(Get<Button>("StartBtn")->IsInteractable(), !c.goggles);
        EXPECT_EQ(Get<Image>("StartBtn")->sprite, c.goggles ? script->mStartBtnFalseSprite : script->mStartBtnTrueSprite);
        // The click reaches the control even while it is disabled. With goggles, the control's own
        // interactable check is what keeps the scene from changing.
        Click("StartBtn");
        EXPECT_EQ(CurrentScene(), c.goggles ? Constants::SCENE_NAME_SELECT_GYRO : Constants::SCENE_NAME_CHANNEL);
    }
}

TEST_F(SelectScenesTest, SelectGyroNextDoesNothing) {
    AppObject::isGoggles() = true;
    AppObject::isGyroFlg() = true;
    Open(Constants::SCENE_NAME_SELECT_GYRO);
    Click("NextBtn");
    // Click has already run one frame. Two more give a delayed load time to show itself before the
    // scene name is checked.
    RunFrames(2);
    EXPECT_EQ(CurrentScene(), Constants::SCENE_NAME_SELECT_GYRO);
    EXPECT_TRUE(AppObject::isGyroFlg());
}

TEST_F(SelectScenesTest, TogglesShowAndWriteTheirFlagAtOnce) {
    struct Case {
        const std::string& scene;
        // The accessor returns a reference to the stored flag, so its address can be kept in the
        // table and read again after scenes have been replaced.
        bool* flag;
    };
    for (const Case& c : {Case{Constants::SCENE_NAME_SELECT_GYRO, &AppObject::isGyroFlg()},
                          Case{Constants::SCENE_NAME_SELECT_VR, &AppObject::isVRMode()}}) {
        for (bool initial : {true, false}) {
            SCOPED_TRACE(c.scene + (initial ? " on" : " off"));
            *c.flag = initial;
            Open(c.scene);
            EXPECT_EQ(Get<Toggle>("OnTgl")->GetIsOn(), initial);
            EXPECT_EQ(Get<Toggle>("OffTgl")->GetIsOn(), !initial);
            // The off graphic belongs to a toggle that is not on. Starting with the flag true,
            // OnTgl hides its graphic and OffTgl shows its own; the click below swaps them.
            EXPECT_EQ(IsShown("OnTgl/TrueOffGraphic"), !initial);
            EXPECT_EQ(IsShown("OffTgl/FalseOffGraphic"), initial);
            // Presses whichever toggle is currently off, so the pair has to change over.
            Click(initial ? "OffTgl" : "OnTgl");
            // Read before Back is pressed, which proves that the click itself writes the flag and
            // not the leaving of the scene.
            EXPECT_EQ(*c.flag, !initial);
            EXPECT_EQ(IsShown("OnTgl/TrueOffGraphic"), initial);
            // Leaving by Back keeps the new value.
            Click("BackBtn");
            EXPECT_EQ(*c.flag, !initial);
        }
    }
}

TEST_F(SelectScenesTest, SelectVRSetsTheGazeTimeInStepsWithinItsRangeAndKeepsItAcrossARestart) {
    Open(Constants::SCENE_NAME_SELECT_VR);
    // Looks the text up on each call. The scene and the engine are both replaced later in this
    // test, and a stored Text pointer would not outlive them.
    auto label = [&] { return Get<Text>("DwellRow/DwellTxt")->text; };
    EXPECT_EQ(label(), "Gaze time 1.5 s");
    // Two presses take 1.5 to 2.1, so one step is 0.3 s.
    Click("DwellRow/DwellUpBtn");
    Click("DwellRow/DwellUpBtn");
    EXPECT_EQ(label(), "Gaze time 2.1 s");
    EXPECT_FLOAT_EQ(RadialTimer::UserDwellSeconds(), 2.1f);
    // Three presses cover 2.1 to 3.0; the other seven must leave the value at the upper limit.
    for (int i = 0; i < 10; ++i) Click("DwellRow/DwellUpBtn");
    EXPECT_EQ(label(), "Gaze time 3.0 s");
    EXPECT_FALSE(Get<Button>("DwellRow/DwellUpBtn")->IsInteractable());
    // Eight steps lead from 3.0 down to 0.6, and the remaining twelve presses must change nothing.
    for (int i = 0; i < 20; ++i) Click("DwellRow/DwellDownBtn");
    EXPECT_EQ(label(), "Gaze time 0.6 s");
    EXPECT_FALSE(Get<Button>("DwellRow/DwellDownBtn")->IsInteractable());
    Click("DwellRow/DwellUpBtn");
    EXPECT_TRUE(Get<Button>("DwellRow/DwellDownBtn")->IsInteractable());
    // Saved at once: a new engine on the same data directory reads it, without leaving the page.
    StopEngine();
    // Repeats the fixture's set-up by hand, since a new engine needs its scenes registered again.
    // Loading TestStart creates the AppObject that restores stored values, so 0.9 (0.6 plus one
    // step) is expected before SelectVR is opened.
    StartEngine();
    RegisterAllScenes(E().Scenes());
    E().Scenes().Register("TestStart", BuildBareScene);
    LoadAndRun("TestStart");
    EXPECT_FLOAT_EQ(RadialTimer::UserDwellSeconds(), 0.9f);
    Open(Constants::SCENE_NAME_SELECT_VR);
    EXPECT_EQ(label(), "Gaze time 0.9 s");
}

TEST_F(SelectScenesTest, SelectGyroStartOpensTheChannelListWithoutStereo) {
    AppObject::isGoggles() = false;
    AppObject::isGyroFlg() = true;
    // Stereo starts on so that the check after Start can show it being cleared. Goggles must be
    // off here, or Start would be disabled.
    AppObject::isVRMode() = true;
    Open(Constants::SCENE_NAME_SELECT_GYRO);
    Click("StartBtn");
    EXPECT_EQ(CurrentScene(), Constants::SCENE_NAME_CHANNEL);
    EXPECT_FALSE(AppObject::isVRMode());
    EXPECT_TRUE(AppObject::isGyroFlg());
    EXPECT_EQ(AppObject::beforeScene(), Constants::SCENE_NAME_SELECT_GYRO);
}

TEST_F(SelectScenesTest, SelectVRWithGogglesCountsDownThenOpensTheChannelListWithGyroscope) {
    AppObject::isGoggles() = true;
    AppObject::isVRMode() = false;
    AppObject::isGyroFlg() = false;
    Open(Constants::SCENE_NAME_SELECT_VR);
    Click("StartBtn");
    std::vector<std::pair<std::string, double>> counts;
    ASSERT_TRUE(RunUntil(
        [&] {
            if (auto* text = Get<Text>("Canvas/GogglesAlert/CountDown")) {
                // Stores a number only when the text changes, together with the clock time at
                // which it was first seen. Polling the same number over many frames therefore adds
                // one entry.
                if (counts.empty() || counts.back().first != text->GetText())
                    counts.emplace_back(text->GetText(), E().GetClock().Time());
            }
            return CurrentScene() != Constants::SCENE_NAME_SELECT_VR;
        },
        600));
    // Must stop the test on a mismatch: the loop computes 5 - i in an unsigned type, which would
    // wrap for i above 5. The entries run from "5" at i = 0 to "1" at i = 4, so zero is not
    // displayed.
    ASSERT_EQ(counts.size(), 5u);
    for (std::size_t i = 0; i < counts.size(); ++i) {
        EXPECT_EQ(counts[i].first, std::to_string(5 - i));
        if (i > 0) {
            // The tolerance is one and a half frames at 60 Hz, 0.025 s, because a change is only
            // noticed on a frame boundary.
            EXPECT_NEAR(counts[i].second - counts[i - 1].second, 1.0, 1.5 / 60.0);
        }
    }
    EXPECT_EQ(CurrentScene(), Constants::SCENE_NAME_CHANNEL);
    EXPECT_FALSE(AppObject::isVRMode());
    EXPECT_TRUE(AppObject::isGyroFlg());
    EXPECT_TRUE(AppObject::isGoggles());
    // SelectVR records its return in beforeScene_channel, whereas Start in SelectGyro is checked
    // through beforeScene.
    EXPECT_EQ(AppObject::beforeScene_channel(), Constants::SCENE_NAME_SELECT_VR);
}

TEST_F(SelectScenesTest, SelectVRWithoutGogglesOrWithACountdownOfZeroOpensAtOnce) {
    struct Case {
        bool goggles;
        int countDown;
    };
    for (const Case& c : {Case{false, 5}, Case{true, 0}}) {
        SCOPED_TRACE(c.countDown);
        AppObject::isGoggles() = c.goggles;
        Open(Constants::SCENE_NAME_SELECT_VR);
        // The script exists only once the scene is open, and the value has to be in place before
        // Start is pressed. Click runs a single frame, so reaching the channel list right after it
        // leaves no room for a countdown.
        S().FindComponent<SelectVRScript>()->mCountDownDefaultTimer = c.countDown;
        Click("StartBtn");
        EXPECT_EQ(CurrentScene(), Constants::SCENE_NAME_CHANNEL);
        EXPECT_TRUE(AppObject::isGyroFlg());
    }
}

TEST_F(SelectScenesTest, StartWithoutInternetChangesNoFlag) {
    for (const std::string& scene : {Constants::SCENE_NAME_SELECT_GYRO, Constants::SCENE_NAME_SELECT_VR}) {
        SCOPED_TRACE(scene);
        AppObject::isGoggles() = false;
        AppObject::isGyroFlg() = false;
        AppObject::isVRMode() = true;
        // A value that neither scene would write as its own name, so an overwritten return scene
        // is noticed; the emptied channel return serves the same purpose.
        AppObject::beforeScene() = "Menu";
        AppObject::beforeScene_channel().reset();
        Open(scene);
        // Taken after Open, so a change made by the opening scene is not blamed on Start.
        const bool gyro = AppObject::isGyroFlg(), vr = AppObject::isVRMode();
        // Cut after the scene has opened, so that Start is the step that meets the missing
        // connection.
        SetNetwork(false);
        Click("StartBtn");
        RunFrames(2);
        EXPECT_EQ(CurrentScene(), scene);
        EXPECT_NE(Object("Canvas/NetworkAlert"), nullptr);
        EXPECT_EQ(AppObject::isGyroFlg(), gyro);
        EXPECT_EQ(AppObject::isVRMode(), vr);
        EXPECT_EQ(AppObject::beforeScene(), "Menu");
        EXPECT_FALSE(AppObject::beforeScene_channel().has_value());
        Click("NetworkAlertCloseButton");
        EXPECT_EQ(Object("Canvas/NetworkAlert"), nullptr);
        SetNetwork(true);
    }
}

TEST_F(SelectScenesTest, BackButtonAndBackKeyLeaveByTheSceneRules) {
    struct Case {
        const std::string& scene;
        AppObject::OptString beforeScene;
        std::string expected;
        bool useKey;
    };
    // SelectGyro goes to the menu even with "SelectVR" stored, while SelectVR follows the stored
    // scene.
    const std::vector<Case> cases{
        {Constants::SCENE_NAME_SELECT_GYRO, "SelectVR", "Menu", false},
        {Constants::SCENE_NAME_SELECT_GYRO, "SelectVR", "Menu", true},
        {Constants::SCENE_NAME_SELECT_VR, "Menu", "Menu", false},
        {Constants::SCENE_NAME_SELECT_VR, "SelectGyro", "SelectGyro", true},
        {Constants::SCENE_NAME_SELECT_VR, "SelectGyro", "SelectGyro", false},
        // Opened with no return stored (a script loading it by name): back to the menu.
        {Constants::SCENE_NAME_SELECT_VR, std::nullopt, "Menu", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene + " -> " + c.expected + (c.useKey ? " (key)" : " (button)"));
        AppObject::beforeScene() = c.beforeScene;
        Open(c.scene);
        if (c.useKey) {
            HoldBackKey(1);
        } else {
            Click("BackBtn");
        }
        EXPECT_EQ(CurrentScene(), c.expected);
    }
}

TEST_F(SelectScenesTest, HelpAndLicenseFromASelectionSceneReturnToIt) {
    struct Case {
        const std::string& scene;
        const char* button;
        const std::string& page;
        bool useKey;
    };
    const std::vector<Case> cases{
        {Constants::SCENE_NAME_SELECT_GYRO, "HelpButton", Constants::SCENE_NAME_HELP, false},
        {Constants::SCENE_NAME_SELECT_GYRO, "LicenseButton", Constants::SCENE_NAME_LICENSE, true},
        {Constants::SCENE_NAME_SELECT_VR, "HelpButton", Constants::SCENE_NAME_HELP, true},
        {Constants::SCENE_NAME_SELECT_VR, "LicenseButton", Constants::SCENE_NAME_LICENSE, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene + " " + c.button);
        AppObject::isVRMode() = false;
        AppObject::isGyroFlg() = true;
        Open(c.scene);
        Click("OnTgl");  // stereo on in "SelectVR"; no change in "SelectGyro"
        Click(c.button);
        // Stops here on failure, because the back step below would otherwise act on the wrong
        // scene.
        ASSERT_EQ(CurrentScene(), c.page);
        RunFrames(1);
        if (c.useKey) {
            HoldBackKey(1);
        } else {
            Click("BackBtn");
        }
        ASSERT_EQ(CurrentScene(), c.scene);
        RunFrames(1);
        // For SelectVR the flag began as false, so a toggle that is on after the return shows that
        // the choice survived the visit to the other page.
        EXPECT_TRUE(Get<Toggle>("OnTgl")->GetIsOn());
        EXPECT_FALSE(Get<Toggle>("OffTgl")->GetIsOn());
    }
}

}  // namespace
}  // namespace vr360
