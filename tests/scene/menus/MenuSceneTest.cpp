// "Menu": the goggles toggles restored from the stored mode, Start with and without goggles
// (the countdown), Start without internet, Next, Help and License, the end alert, and a mode that
// is changed but never taken into the channel list.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "core/AppObject.h"
#include "core/Constants.h"
#include "engine/Log.h"
#include "engine/storage/Settings.h"
#include "menus/MenuScene.h"
#include "MenuTestSupport.h"

namespace vr360 {
namespace {

using test::MenuSceneTest;

namespace fs = std::filesystem;

// Reads in binary mode, so two results can be compared byte for byte. A file that cannot be opened
// gives an empty string, not a failure, so a caller has to rule out the empty result itself.
std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Adds two helpers to the menu fixture: a restart on stored settings, and a recorder that samples
// the countdown once per check while the scene runs.
class MenuTest : public MenuSceneTest {
protected:
    // Starts a run with "GogglesMode" stored (or absent), as the app starts: in "Menu".
    void StartWithStoredGoggles(std::optional<int> stored) {
        // An empty value writes nothing and does not remove a key stored earlier. The save has to
        // come before StartEngine, because the new run can only restore what is already on disk.
        if (stored) E().GetSettings().SetInt(Constants::GOGGLES_MODE, *stored);
        ASSERT_TRUE(E().GetSettings().Save());
        StartEngine();
        // Registration follows each StartEngine and comes before the first Open, which looks
        // scenes up by name.
        RegisterAllScenes(E().Scenes());
        SetNetwork(true);
        Open(Constants::SCENE_NAME_MENU);
    }

    // One countdown text together with the engine clock time at which it was first seen.
    struct Count {
        std::string text;
        double seconds;
    };
    // Records every change of the countdown text until the scene changes.
    std::vector<Count> RecordCountdown(const std::string& scene) {
        // The check passed to RunUntil does the recording as a side effect and ends the run once
        // the current scene is no longer the given one. The limit stops a countdown that never
        // finishes; the expectation then fails, but the counts gathered so far are still returned.
        std::vector<Count> counts;
        EXPECT_TRUE(RunUntil(
            [&] {
                // The text may be absent, for instance once the scene has changed, so a missing
                // one is skipped.
                if (auto* text = Get<Text>("Canvas/GogglesAlert/CountDown")) {
                    // Only the last entry is compared: 5, 5, 4, 4 is kept as 5, 4, while a
                    // countdown that jumped back to 5 would add a further entry and upset the
                    // expected size.
                    if (counts.empty() || counts.back().text != text->GetText())
                        counts.push_back({text->GetText(), E().GetClock().Time()});
                }
                return CurrentScene() != scene;
            },
            60 * 10));
        return counts;
    }
};

// The flag, both toggles, their pictures and the scene's own answer must all agree after a
// restart. A missing value and 2 both count as goggles on, and 0 as off.
TEST_F(MenuTest, StoredGogglesModeRestoresTheToggles) {
    struct Case {
        std::optional<int> stored;
        bool goggles;
    };
    // The absent case has to come first: the later cases save the key in the same data directory,
    // and nothing deletes it between rounds.
    for (const Case& c : {Case{std::nullopt, true}, Case{1, true}, Case{0, false}, Case{2, true}}) {
        SCOPED_TRACE(c.stored ? std::to_string(*c.stored) : "absent");
        StartWithStoredGoggles(c.stored);
        EXPECT_EQ(AppObject::isGoggles(), c.goggles);
        EXPECT_EQ(Get<Toggle>("OnVRTgl")->GetIsOn(), c.goggles);
        EXPECT_EQ(Get<Toggle>("OffVRTgl")->GetIsOn(), !c.goggles);
        // Each toggle's "off" picture shows exactly while that toggle is off.
        EXPECT_EQ(IsShown("OnVRTgl/VRTrueOffGraphic"), !c.goggles);
        EXPECT_EQ(IsShown("OffVRTgl/VRFalseOffGraphic"), c.goggles);
        EXPECT_EQ(S().FindComponent<MenuScene>()->IsGoggleModeChosen(), c.goggles);
    }
}

TEST_F(MenuTest, SwitchingTheTogglesSetsTheChoiceOfTheToggleThatIsOn) {
    AppObject::isGoggles() = false;
    Open(Constants::SCENE_NAME_MENU);
    Click("OnVRTgl");
    EXPECT_TRUE(AppObject::isGoggles());
    EXPECT_FALSE(Get<Toggle>("OffVRTgl")->GetIsOn());
    EXPECT_FALSE(IsShown("OnVRTgl/VRTrueOffGraphic"));
    EXPECT_TRUE(IsShown("OffVRTgl/VRFalseOffGraphic"));
    Click("OffVRTgl");
    EXPECT_FALSE(AppObject::isGoggles());
    // The fallback of -1 differs from both 0 and 1, so getting it back shows that the key is
    // absent and not merely stored as off.
    EXPECT_FALSE(S().FindComponent<MenuScene>()->IsGoggleModeChosen());
    // Toggles alone store nothing: the channel list stores the flags when it opens.
    EXPECT_EQ(E().GetSettings().GetInt(Constants::GOGGLES_MODE, -1), -1);
}

// A mode the user changes (menu toggle, then the mode selection) and never takes into the channel
// list is not kept: after quitting, the settings file is as it was and the next run restores it.
TEST_F(MenuTest, ModeChangedButNeverTakenIntoTheChannelListIsNotKept) {
    // All three keys are set before the helper runs, so that its single save writes them together.
    for (const std::string& key : {Constants::GOGGLES_MODE, Constants::GYRO_MODE, Constants::VR_MODE})
        E().GetSettings().SetInt(key, 1);
    StartWithStoredGoggles(1);
    const fs::path file = mDataDir.Path() / "settings.json";
    // Taken after the Menu has opened, so that anything written during start-up is already part of
    // the reference.
    const std::string before = ReadFile(file);
    // Two unreadable files would compare as equal empty strings, so the reference must hold
    // something.
    ASSERT_FALSE(before.empty());

    Click("OffVRTgl");
    ASSERT_FALSE(AppObject::isGoggles());
    Click("NextBtn");
    ASSERT_EQ(CurrentScene(), Constants::SCENE_NAME_SELECT_GYRO);
    RunFrames(1);
    Click("OffTgl");
    ASSERT_FALSE(AppObject::isGyroFlg());
    HoldBackKey(6);
    ASSERT_EQ(CurrentScene(), Constants::SCENE_NAME_MENU);
    RunFrames(1);
    // A second, separate press: the first one only left the selection scene, and this one raises
    // the end alert on the Menu.
    HoldBackKey(6);
    Click("EndAlert/OKButton");
    ASSERT_TRUE(E().IsQuitRequested());

    // The app ends; a new run on the same data directory.
    StopEngine();
    // Compared after the engine has stopped, so that a write made during shutdown would show as
    // well.
    EXPECT_EQ(ReadFile(file), before);
    Settings stored(file);
    ASSERT_TRUE(stored.Load());
    EXPECT_EQ(stored.GetInt(Constants::GOGGLES_MODE, -1), 1);
    EXPECT_EQ(stored.GetInt(Constants::GYRO_MODE, -1), 1);
    EXPECT_EQ(stored.GetInt(Constants::VR_MODE, -1), 1);
    StartEngine();
    RegisterAllScenes(E().Scenes());
    Open(Constants::SCENE_NAME_MENU);
    // Goggles and gyro were both false when the previous run ended, so true here shows that the
    // dropped choice did not carry over.
    EXPECT_TRUE(AppObject::isGoggles());
    EXPECT_TRUE(AppObject::isGyroFlg());
    EXPECT_TRUE(Get<Toggle>("OnVRTgl")->GetIsOn());
}

TEST_F(MenuTest, StartWithGogglesCountsDownFiveSecondsThenOpensTheChannelListInStereo) {
    // The gyro and stereo flags start false, so that finding them true at the end proves that this
    // start set them.
    AppObject::isGoggles() = true;
    AppObject::isGyroFlg() = false;
    AppObject::isVRMode() = false;
    Open(Constants::SCENE_NAME_MENU);
    Click("StartBtn");
    EXPECT_EQ(CurrentScene(), Constants::SCENE_NAME_MENU);
    EXPECT_TRUE(Log::Contains("StartBtn_Click"));
    ASSERT_NE(Object("Canvas/GogglesAlert"), nullptr);

    const std::vector<Count> counts = RecordCountdown(Constants::SCENE_NAME_MENU);
    // The texts run from 5 to 1 and 0 is never shown. The fixed size also keeps 5 - i from going
    // below 1.
    ASSERT_EQ(counts.size(), 5u);
    for (std::size_t i = 0; i < counts.size(); ++i) {
        EXPECT_EQ(counts[i].text, std::to_string(5 - i));
        if (i > 0) {
            // Changes are seen only on whole frames, so a gap may be off by one and a half frames
            // of a sixtieth, 0.025 seconds.
            EXPECT_NEAR(counts[i].seconds - counts[i - 1].seconds, 1.0, 1.5 / 60.0);
        }
    }
    EXPECT_EQ(CurrentScene(), Constants::SCENE_NAME_CHANNEL);
    // Four gaps separate the five texts; the fifth second is the time that 1 stays up before the
    // scene changes.
    EXPECT_NEAR(E().GetClock().Time() - counts.front().seconds, 5.0, 2.0 / 60.0);
    EXPECT_TRUE(AppObject::isGoggles());
    EXPECT_TRUE(AppObject::isGyroFlg());
    EXPECT_TRUE(AppObject::isVRMode());
    EXPECT_EQ(AppObject::beforeScene_channel(), Constants::SCENE_NAME_MENU);
}

TEST_F(MenuTest, SecondStartDuringTheCountdownDoesNotSpeedItUp) {
    AppObject::isGoggles() = true;
    Open(Constants::SCENE_NAME_MENU);
    Click("StartBtn");
    const double pressed = E().GetClock().Time();
    // Half a second at 60 frames a second, so the second click lands while 5 is still showing and
    // the recording below can begin with it.
    RunFrames(30);
    Click("StartBtn");
    int alerts = 0;
    S().ForEachObject([&](SceneObject& o) { alerts += o.GetName() == "GogglesAlert"; });
    EXPECT_EQ(alerts, 1);
    const std::vector<Count> counts = RecordCountdown(Constants::SCENE_NAME_MENU);
    ASSERT_EQ(counts.size(), 5u);
    EXPECT_EQ(counts.front().text, "5");
    EXPECT_EQ(counts.back().text, "1");
    EXPECT_EQ(CurrentScene(), Constants::SCENE_NAME_CHANNEL);
    // Measured from the first click. A countdown restarted by the second click would end near 5.5
    // seconds, far outside the tolerance of 0.05.
    EXPECT_NEAR(E().GetClock().Time() - pressed, 5.0, 3.0 / 60.0);
}

TEST_F(MenuTest, StartWithoutGogglesOpensTheChannelListAtOnceWithoutStereo) {
    AppObject::isGoggles() = false;
    // Both flags start true, the opposite of the expected result, so the start itself must clear
    // them.
    AppObject::isGyroFlg() = true;
    AppObject::isVRMode() = true;
    Open(Constants::SCENE_NAME_MENU);
    Click("StartBtn");
    EXPECT_EQ(CurrentScene(), Constants::SCENE_NAME_CHANNEL);
    EXPECT_FALSE(AppObject::isGoggles());
    EXPECT_FALSE(AppObject::isGyroFlg());
    EXPECT_FALSE(AppObject::isVRMode());
    EXPECT_EQ(AppObject::beforeScene_channel(), Constants::SCENE_NAME_MENU);
}

TEST_F(MenuTest, CountdownOfZeroOpensTheChannelListAtOnce) {
    AppObject::isGoggles() = true;
    Open(Constants::SCENE_NAME_MENU);
    // Set after Open, when the scene's component exists, and before the click that reads it.
    S().FindComponent<MenuScene>()->mCountDownDefaultTimer = 0;
    Click("StartBtn");
    EXPECT_EQ(CurrentScene(), Constants::SCENE_NAME_CHANNEL);
}

TEST_F(MenuTest, StartWithoutInternetOnlyShowsTheNetworkAlert) {
    AppObject::isGoggles() = true;
    AppObject::isGyroFlg() = false;
    AppObject::isVRMode() = false;
    // A marker that is no scene's name: if it survives, the refused start did not touch the return
    // scene.
    AppObject::beforeScene_channel() = "Earlier";
    Open(Constants::SCENE_NAME_MENU);
    SetNetwork(false);
    EXPECT_EQ(Object("Canvas/NetworkAlert"), nullptr);
    Click("StartBtn");
    // Six seconds outlast the five-second countdown, so one that had started in spite of the alert
    // would have left the Menu by now.
    RunFrames(6 * 60);
    EXPECT_EQ(CurrentScene(), Constants::SCENE_NAME_MENU);
    EXPECT_NE(Object("Canvas/NetworkAlert"), nullptr);
    EXPECT_EQ(Object("Canvas/GogglesAlert"), nullptr);
    EXPECT_FALSE(AppObject::isGyroFlg());
    EXPECT_FALSE(AppObject::isVRMode());
    EXPECT_EQ(AppObject::beforeScene_channel(), "Earlier");
    Click("NetworkAlertCloseButton");
    EXPECT_EQ(Object("Canvas/NetworkAlert"), nullptr);
}

TEST_F(MenuTest, NextOpensTheSelectionSceneOfTheToggleAndSetsTheReturn) {
    struct Case {
        const char* toggle;
        const std::string& scene;
    };
    for (const Case& c : {Case{"OnVRTgl", Constants::SCENE_NAME_SELECT_VR},
                          Case{"OffVRTgl", Constants::SCENE_NAME_SELECT_GYRO}}) {
        SCOPED_TRACE(c.toggle);
        // Cleared in each round, so that the return scene found below comes from this click and
        // not from the round before.
        AppObject::beforeScene().reset();
        AppObject::isGyroFlg() = AppObject::isVRMode() = false;
        Open(Constants::SCENE_NAME_MENU);
        Click(c.toggle);
        Click("NextBtn");
        EXPECT_EQ(CurrentScene(), c.scene);
        EXPECT_EQ(AppObject::beforeScene(), Constants::SCENE_NAME_MENU);
        // Next commits nothing but the goggles choice the toggles already made.
        EXPECT_FALSE(AppObject::isGyroFlg());
    }
}

TEST_F(MenuTest, HelpAndLicenseOpenTheirPagesAndComeBack) {
    struct Case {
        const char* button;
        const std::string& page;
        // A reference to the live field, so the comparison after the click sees the value the
        // click wrote, not the one from when the table was built.
        AppObject::OptString& field;
    };
    for (const Case& c : {Case{"HelpButton", Constants::SCENE_NAME_HELP, AppObject::beforeScene_help()},
                          Case{"LicenseButton", Constants::SCENE_NAME_LICENSE, AppObject::beforeScene_license()}}) {
        SCOPED_TRACE(c.button);
        Open(Constants::SCENE_NAME_MENU);
        Click(c.button);
        EXPECT_EQ(CurrentScene(), c.page);
        EXPECT_EQ(c.field, Constants::SCENE_NAME_MENU);
        RunFrames(1);
        Click("BackBtn");
        EXPECT_EQ(CurrentScene(), Constants::SCENE_NAME_MENU);
    }
}

TEST_F(MenuTest, BackKeyShowsOneEndAlertHoweverLongItIsHeld) {
    Open(Constants::SCENE_NAME_MENU);
    // The key is set directly and stays down until it is released further below, because the alert
    // is checked on every frame and Cancel must be clicked during the same press.
    E().GetInput().SetKey(Key::Escape, true);
    for (int frame = 0; frame < 90; ++frame) {
        RunFrames(1);
        ASSERT_EQ(S().Find("Canvas/EndAlert") ? 1 : 0, 1) << frame;
    }
    int alerts = 0;
    // Find only tells whether an alert exists; counting over all objects also catches duplicates
    // of the same name.
    S().ForEachObject([&](SceneObject& o) { alerts += o.GetName() == "EndAlert"; });
    EXPECT_EQ(alerts, 1);

    // Cancel while the key is still held: that press has acted, so the alert stays closed.
    Click("EndAlert/CancelButton");
    RunFrames(30);
    EXPECT_EQ(Object("Canvas/EndAlert"), nullptr);
    E().GetInput().SetKey(Key::Escape, false);
    // Letting the key go must not count as a press either, so one more frame runs before the alert
    // is looked for again.
    RunFrames(1);
    EXPECT_EQ(Object("Canvas/EndAlert"), nullptr);
    EXPECT_EQ(CurrentScene(), Constants::SCENE_NAME_MENU);
    EXPECT_FALSE(E().IsQuitRequested());

    // A new press brings it back, and OK quits.
    HoldBackKey(6);
    ASSERT_NE(Object("Canvas/EndAlert"), nullptr);
    Click("EndAlert/OKButton");
    EXPECT_TRUE(E().IsQuitRequested());
}

}  // namespace
}  // namespace vr360
