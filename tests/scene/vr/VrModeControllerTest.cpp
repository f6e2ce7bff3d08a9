// VrModeControllerCustom over the head-mounted display layer: the log lines of entering,
// re-entering, leaving and failing, the gear button, and viewer-profile scans from real files.

#include <fstream>

#include <gtest/gtest.h>

#include "core/AppObject.h"
#include "engine/Log.h"
#include "engine/render/Screen.h"
#include "engine/xr/XrDisplay.h"
#include "support/EngineTestSupport.h"
#include "vr/VrModeControllerCustom.h"

namespace vr360 {
namespace {

// A scene script that owns a controller as a plain object, as the list scenes and players do.
class StereoSceneScript : public Behaviour {
    VR360_CLONEABLE(StereoSceneScript)
public:
    // Held by value, so the controller goes away with the script; StartXR runs as a task on it
    // across several frames.
    VrModeControllerCustom mVrModeController;
    void Start() override {
        if (!AppObject::isVRMode()) return;
        // The task runs up to its first wait inside this call, so "Initializing XR..." is logged
        // before "EnterVR called"; the other start lines follow in later frames.
        StartTask("StartXR", mVrModeController.StartXR());
        Log::Info("EnterVR called");
        mVrModeController.EnterVR();
    }
};

class VrModeControllerTest : public test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        XrDisplay::Current().SetDataDirectory(mDataDir.Path());
        AppObject::isVRMode() = true;
        // "EnterVR called" does not contain "XR", so it needs its own exact match. Levels other
        // than Error all get the "I " prefix.
        mListener = Log::AddListener([this](LogLevel level, const std::string& line) {
            if (line.find("XR") != std::string::npos || line == "EnterVR called")
                lines.push_back((level == LogLevel::Error ? "E " : "I ") + line);
        });
    }
    void TearDown() override {
        // The listener captures this fixture, so it has to be gone before the fixture is. Removing
        // it first also keeps lines logged during the base teardown out of the list.
        Log::RemoveListener(mListener);
        EngineTest::TearDown();
    }
    StereoSceneScript* StartStereoScene() {
        auto* script = S().CreateObject("SceneScript")->AddComponent<StereoSceneScript>();
        // The first frame runs Start and the first task step; the frames after it let the loader
        // finish, or fail, before the caller looks at the log.
        RunFrames(3);
        return script;
    }

    std::vector<std::string> lines;
    int mListener = 0;
};

// Compared as whole vectors, so a missing, extra or swapped line fails the test. The second entry
// comes from the script, between two steps of the task.
const std::vector<std::string> kEnterLines{"I Initializing XR...", "I EnterVR called", "I XR initialized.",
                                           "I Starting XR...", "I XR started."};
const std::vector<std::string> kExitLines{"I Stopping XR...", "I XR stopped.", "I Deinitializing XR...",
                                          "I XR deinitialized."};

TEST_F(VrModeControllerTest, EnteringLogsTheStartLinesAndRunsTheDisplay) {
    XrDisplay::Current().SetDisplayAvailable(true);
    StartStereoScene();
    EXPECT_EQ(lines, kEnterLines);
    EXPECT_TRUE(XrDisplay::Current().IsStereoRunning());
}

TEST_F(VrModeControllerTest, ReenteringWhileRunningKeepsTheLoaderAndLogsSuccessAgain) {
    XrDisplay::Current().SetDisplayAvailable(true);
    StartStereoScene();
    // Kept to compare by address: the second entry has to find this same loader still active, not
    // create another.
    XrLoader* first = XrDisplay::Current().ActiveLoader();
    // The next scene: a new script with a new controller, no ExitVR in between.
    S().Roots().front()->Destroy();
    RunFrames(1);
    // Drops the five lines of the first entry, which would otherwise stand in front of those
    // compared below.
    lines.clear();
    StartStereoScene();
    EXPECT_EQ(lines, kEnterLines);
    EXPECT_EQ(XrDisplay::Current().ActiveLoader(), first);
    EXPECT_TRUE(XrDisplay::Current().IsStereoRunning());
}

TEST_F(VrModeControllerTest, ExitLogsTheFourStopLinesInOrderAndTurnsTheDisplayOff) {
    XrDisplay::Current().SetDisplayAvailable(true);
    auto* script = StartStereoScene();
    lines.clear();
    // No frame runs between this call and the checks, so stopping and deinitializing must both
    // finish inside ExitVR.
    script->mVrModeController.ExitVR();
    EXPECT_EQ(lines, kExitLines);
    EXPECT_FALSE(XrDisplay::Current().IsStereoRunning());
    EXPECT_EQ(XrDisplay::Current().ActiveLoader(), nullptr);
}

TEST_F(VrModeControllerTest, FailedInitialiseLogsOneErrorAndExitAfterItIsHarmless) {
    XrDisplay::Current().SetDisplayAvailable(false);  // nothing to render stereo into (headless)
    auto* script = StartStereoScene();
    // The error takes the place of "XR initialized." and ends the sequence: no "Starting XR..."
    // follows.
    EXPECT_EQ(lines, (std::vector<std::string>{"I Initializing XR...", "I EnterVR called", "E Initializing XR Failed."}));
    EXPECT_FALSE(XrDisplay::Current().IsStereoRunning());
    // The mode flag outlives the failure. The next script's Start depends on that, as it returns
    // early when the flag is off.
    EXPECT_TRUE(AppObject::isVRMode());
    lines.clear();
    script->mVrModeController.ExitVR();
    // Leaving logs the same four lines whether or not a loader ever came up.
    EXPECT_EQ(lines, kExitLines);
    // And the next stereo scene tries again.
    XrDisplay::Current().SetDisplayAvailable(true);
    lines.clear();
    StartStereoScene();
    EXPECT_EQ(lines, kEnterLines);
}

TEST_F(VrModeControllerTest, TheTaskEndsWithItsSceneBeforeTheLoaderIsReady) {
    XrDisplay::Current().SetDisplayAvailable(true);
    S().CreateObject("SceneScript")->AddComponent<StereoSceneScript>();
    RunFrames(1);  // start step: first task step only
    S().Roots().front()->Destroy();
    // As many frames as a complete start gets in StartStereoScene, so a task that outlived its
    // object would show its remaining lines here.
    RunFrames(3);
    EXPECT_EQ(lines, (std::vector<std::string>{"I Initializing XR...", "I EnterVR called"}));
}

TEST_F(VrModeControllerTest, GearButtonRunsThePauseCallbackBeforeTheScan) {
    VrModeControllerCustom controller;
    // -1 stands for "the callback never ran". A 0 afterwards means it ran while no scan had been
    // made yet, and a 1 would mean the scan came first.
    int scansSeenByCallback = -1;
    XrDisplay::Current().PressSettingsButton();  // pressed in this frame
    controller.PressedButtonAction([&] { scansSeenByCallback = XrDisplay::Current().ScanCount(); });
    EXPECT_EQ(scansSeenByCallback, 0);
    EXPECT_EQ(XrDisplay::Current().ScanCount(), 1);
    // The press belongs to its frame only.
    RunFrames(1);
    scansSeenByCallback = -1;
    // This callback would write 0, so a remaining -1 shows it was not called.
    controller.PressedButtonAction([&] { scansSeenByCallback = 0; });
    EXPECT_EQ(scansSeenByCallback, -1);
    EXPECT_EQ(XrDisplay::Current().ScanCount(), 1);
}

TEST_F(VrModeControllerTest, HandHeldModeIgnoresTheGearButtonButRefreshesTheScreen) {
    AppObject::isVRMode() = false;
    Screen::OverrideSize(glm::ivec2(1280, 720));
    VrModeControllerCustom controller;
    XrDisplay::Current().PressSettingsButton();
    bool called = false;
    controller.PressedButtonAction([&] { called = true; });
    controller.PressedButton();
    EXPECT_FALSE(called);
    EXPECT_EQ(XrDisplay::Current().ScanCount(), 0);
    // One update from each of the two calls above, PressedButtonAction and PressedButton, with no
    // frame run in between.
    EXPECT_EQ(XrDisplay::Current().ScreenParameterUpdates(), 2u);
    EXPECT_EQ(XrDisplay::Current().ScreenSizePixels(), glm::ivec2(1280, 720));
}

TEST_F(VrModeControllerTest, ControllerComponentScansAtStartOnlyWithoutAStoredProfile) {
    AppObject::isVRMode() = false;  // the check does not look at the mode
    S().CreateObject("Controller")->AddComponent<VrModeControllerCustom>();
    RunFrames(1);
    // The count rises even though this test sets no scan source: it counts scans asked for, not
    // profiles found.
    EXPECT_EQ(XrDisplay::Current().ScanCount(), 1);
    ASSERT_TRUE(XrDisplay::Current().ProfileStore().Save(ViewerProfile::Default()));
    S().CreateObject("Controller2")->AddComponent<VrModeControllerCustom>();
    RunFrames(1);
    // Still 1: the second controller finds the saved profile and asks for no scan.
    EXPECT_EQ(XrDisplay::Current().ScanCount(), 1);
}

TEST_F(VrModeControllerTest, ScannedProfileIsStoredInTheDataDirectoryAndAppliedOnEnter) {
    const auto source = mDataDir.Path() / "scanned.json";
    // The temporary stream closes at the end of this statement, so the file is complete on disk
    // before the scan reads it.
    std::ofstream(source) << R"({"name": "Viewer B", "interLensDistanceMeters": 0.060, "fieldOfViewDegrees": 45,
                                 "distortionK1": 0.30, "distortionK2": 0.10})";
    XrDisplay& display = XrDisplay::Current();
    display.SetScanSource("file://" + source.string());
    // The press lasts for the current frame only, so PressedButton has to follow without a frame
    // run in between.
    display.PressSettingsButton();
    VrModeControllerCustom controller;
    controller.PressedButton();
    EXPECT_TRUE(display.HasNewViewerProfile());
    EXPECT_TRUE(std::filesystem::exists(mDataDir.Path() / "ViewerProfile.json"));
    EXPECT_EQ(display.CurrentProfile().name, "Default viewer") << "applied only on entering";
    // Entering takes over the waiting profile and clears the new-profile flag; until then the scan
    // has only stored it.
    controller.EnterVR();
    EXPECT_EQ(display.CurrentProfile().name, "Viewer B");
    EXPECT_FLOAT_EQ(display.CurrentProfile().interLensDistanceMeters, 0.060f);
    EXPECT_FALSE(display.HasNewViewerProfile());
}

TEST_F(VrModeControllerTest, UnreadableOrImplausibleScanSourceChangesNothing) {
    XrDisplay& display = XrDisplay::Current();
    // A known profile goes into the store first, so that the last check can tell an untouched
    // store from an overwritten one.
    ASSERT_TRUE(display.ProfileStore().Save(ViewerProfile::Default()));
    const auto bad = mDataDir.Path() / "bad.json";
    std::ofstream(bad) << R"({"interLensDistanceMeters": 5})";
    // Three ways to fail: a readable file with lenses 5 metres apart, a file that does not exist,
    // and a web address whose host name can never resolve.
    for (const std::string& source : {bad.string(), (mDataDir.Path() / "missing.json").string(),
                                     std::string("https://example.invalid/p.json")}) {
        display.SetScanSource(source);
        display.ScanViewerProfile();
        EXPECT_FALSE(display.HasNewViewerProfile()) << source;
    }
    // Checked once after the loop, as a bad source that overwrote the store in any round would
    // still show here.
    EXPECT_EQ(display.ProfileStore().Load(), ViewerProfile::Default());
}

}  // namespace
}  // namespace vr360
