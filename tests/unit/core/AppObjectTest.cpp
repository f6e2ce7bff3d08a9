/*
 * Checks how the state shared through AppObject's static accessors is filled from the settings
 * store, kept across scene loads and reset for a new engine, along with the scene list and the
 * download path. The restore tests save integers, start the engine anew, choose a pose source and
 * load the menu, then read the accessors. That order matters, because the defaults for gyro and VR
 * depend on the pose source. The other tests use no fixture and build their own engines on
 * temporary directories where they need one.
 */
#include <gtest/gtest.h>

#include "core/AppObject.h"
#include "core/Constants.h"
#include "core/SceneRegistry.h"
#include "scenes/SceneBuilders.h"
#include "service/ChannelDto.h"
#include "service/ContentDto.h"
#include "engine/Log.h"
#include "support/TempDir.h"
#include "engine/xr/HeadTracking.h"
#include "support/EngineTestSupport.h"

namespace vr360 {
namespace {

// A phone's gyroscope, which this machine lacks: a head pose that says it follows the device.
class PhoneMotion : public FixedPoseSource {
public:
    bool FollowsDeviceMotion() const override { return true; }
};

class AppObjectRestore : public test::EngineTest {
protected:
    // Writes the given keys to the settings file, then starts a new run of the app at "Menu",
    // on a phone (motion sensors) or on a machine without them.
    void StartWith(const std::map<std::string, int>& stored, bool phone = true) {
        // Keys left out of the map are not touched, so values from an earlier call stay stored
        // unless the caller clears them first.
        for (const auto& [key, value] : stored) E().GetSettings().SetInt(key, value);
        // A failed save leaves only StartWith, before the restart; the calling test carries on
        // with its own checks.
        ASSERT_TRUE(E().GetSettings().Save());
        StartEngine();
        if (phone) {
            HeadTracking::Current().SetSource(std::make_unique<PhoneMotion>());
        } else {
            HeadTracking::Current().SetSource(std::make_unique<DesktopPoseSource>());
        }
        RegisterAllScenes(E().Scenes());
        LoadAndRun(Constants::SCENE_NAME_MENU);
    }
};

// A missing GogglesMode gives true, while a missing GyroMode or VRMode gives whether the device
// has motion sensors. A stored value wins over both: 0 is false, and -1 or 2 is true.
TEST_F(AppObjectRestore, FlagsComeFromTheSettingsStoreWithTheDefaultsOfTheDevice) {
    struct Case {
        const char* label;
        std::map<std::string, int> stored;
        bool phone;
        bool goggles, gyro, vr;
    };
    const Case cases[] = {
        {"first run on a phone", {}, true, true, true, true},
        // No motion sensor: neither motion nor the viewer could follow the head.
        {"first run without motion sensors", {}, false, true, false, false},
        {"all off", {{"GogglesMode", 0}, {"GyroMode", 0}, {"VRMode", 0}}, true, false, false, false},
        {"any non-zero is true", {{"GogglesMode", 0}, {"GyroMode", -1}, {"VRMode", 2}}, true, false, true, true},
        {"stored modes hold without sensors too", {{"GyroMode", 1}, {"VRMode", 1}}, false, true, true, true},
        {"only one stored", {{"VRMode", 0}}, true, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Without this, the GogglesMode 0 written by the "all off" row would still be stored in
        // the last two rows, which expect goggles to be true.
        E().GetSettings().DeleteAll();
        StartWith(c.stored, c.phone);
        EXPECT_EQ(AppObject::isGoggles(), c.goggles);
        EXPECT_EQ(AppObject::isGyroFlg(), c.gyro);
        EXPECT_EQ(AppObject::isVRMode(), c.vr);
        // No row stores anything for these, so they show the start values of a new run.
        EXPECT_EQ(AppObject::channelCurrentPageNo(), 1);
        EXPECT_EQ(AppObject::contentCurrentPageNo(), 1);
        EXPECT_FALSE(AppObject::movieURL().has_value());
        EXPECT_FALSE(AppObject::beforeScene().has_value());
        EXPECT_NE(AppObject::GetInstance(), nullptr);
    }
}

// VRMode is stored as 0 while the live flag is turned to true, so a second copy that read the
// settings again would flip the flag back to false and be noticed.
TEST_F(AppObjectRestore, ASecondInstanceRemovesItselfAndChangesNothing) {
    StartWith({{"VRMode", 0}});
    AppObject* first = AppObject::GetInstance();
    ASSERT_NE(first, nullptr);
    // The user changes the mode during the run; the stored value says otherwise.
    AppObject::isVRMode() = true;
    AppObject::channelCurrentPageNo() = 3;
    auto channel = std::make_shared<ChannelDto>();
    AppObject::selectedChannelDto() = channel;

    // Every scene carries a copy; loading another one must not restore the flags again.
    LoadAndRun(Constants::SCENE_NAME_CHANNEL);
    RunFrames(1);
    EXPECT_EQ(AppObject::GetInstance(), first);
    EXPECT_TRUE(AppObject::isVRMode());
    EXPECT_EQ(AppObject::channelCurrentPageNo(), 3);
    // Compares pointers: the very same DTO must still be selected, not an equal one.
    EXPECT_EQ(AppObject::selectedChannelDto(), channel);
    int instances = 0;
    // Counts the objects that carry the component, since GetInstance() alone would not reveal a
    // leftover copy in the scene.
    S().ForEachObject([&](SceneObject& o) { instances += o.GetComponent<AppObject>() ? 1 : 0; });
    EXPECT_EQ(instances, 1);
}

// The size is asserted first because front() on an empty list is undefined. Menu plus the nine
// names below make ten, which leaves no room for another scene.
TEST(SceneRegistry, ListsTheTenScenesWithMenuFirst) {
    const auto& scenes = BuildSceneList();
    ASSERT_EQ(scenes.size(), 10u);
    EXPECT_EQ(scenes.front(), "Menu");
    for (const char* name : {"SelectGyro", "SelectVR", "ChannelList", "ContentList", "MoviePlayer", "SlideshowPlayer",
                             "VirtualTourPlayer", "Help", "License"}) {
        EXPECT_NE(std::find(scenes.begin(), scenes.end(), name), scenes.end()) << name;
    }
    for (const char* unused : {"Setting", "AppInfo", "ContentDownload"}) {
        EXPECT_EQ(std::find(scenes.begin(), scenes.end(), unused), scenes.end()) << unused;
    }
}

TEST(Constants, DownloadPathIsTheEnginesDataDirectoryWithoutTrailingSeparators) {
    test::TempDir dir;
    // The plain path and the same path with one or two slashes must give one result. Each engine
    // ends with its loop pass, before the next is made.
    for (const std::string& given : {dir.Path().string(), dir.Path().string() + "/", dir.Path().string() + "//"}) {
        SCOPED_TRACE(given);
        EngineOptions options;
        options.dataDirectory = given;
        Engine engine(options);
        EXPECT_EQ(Constants::DOWNLOAD_PATH(), dir.Path().string());
    }
    EXPECT_EQ(Constants::CONTENTS_DIR, "Downlords");
}

// The app's state belongs to its run: a second engine made after the first (the next run, the
// next test) starts with every class-wide field at its start value, no instance, its own download
// path and none of the first one's log lines.
TEST(AppState, TwoEnginesOneAfterTheOtherShareNone) {
    // Declared outside the block so that both directories outlive the engines that use them.
    test::TempDir firstDir, secondDir;
    {
        EngineOptions options;
        options.dataDirectory = firstDir.Path();
        Engine first(options);
        first.GetScene().CreateObject("AppObject")->AddComponent<AppObject>();
        ASSERT_NE(AppObject::GetInstance(), nullptr);
        // Each value differs from its start value, so a field carried over would show below: the
        // reticle flag becomes false because it starts as true, and the pages become 3 and 4
        // because they start at 1.
        AppObject::beforeScene() = "Menu";
        AppObject::beforeScene_channel() = "ChannelList";
        AppObject::beforeScene_help() = "Menu";
        AppObject::beforeScene_license() = "Menu";
        AppObject::isGoggles() = true;
        AppObject::isVRMode() = true;
        AppObject::isGyroFlg() = true;
        AppObject::isReticleFlg() = false;
        AppObject::selectedChannelDto() = std::make_shared<ChannelDto>();
        AppObject::selectedContentDto() = std::make_shared<ContentDto>();
        AppObject::cameraAngle() = 90.0f;
        AppObject::movieURL() = "file:///movie.mp4";
        AppObject::channelCurrentPageNo() = 3;
        AppObject::contentCurrentPageNo() = 4;
        Log::Info("a line of the first run");
        ASSERT_TRUE(Log::Contains("a line of the first run"));
        EXPECT_EQ(Constants::DOWNLOAD_PATH(), firstDir.Path().string());
    }
    EngineOptions options;
    options.dataDirectory = secondDir.Path();
    Engine second(options);
    EXPECT_EQ(AppObject::GetInstance(), nullptr);
    EXPECT_FALSE(AppObject::beforeScene());
    EXPECT_FALSE(AppObject::beforeScene_channel());
    EXPECT_FALSE(AppObject::beforeScene_help());
    EXPECT_FALSE(AppObject::beforeScene_license());
    // No AppObject is added to the second engine, so nothing is restored from the settings and the
    // bare start value false shows, not the default true of a first run.
    EXPECT_FALSE(AppObject::isGoggles());
    EXPECT_FALSE(AppObject::isVRMode());
    EXPECT_FALSE(AppObject::isGyroFlg());
    EXPECT_TRUE(AppObject::isReticleFlg());
    EXPECT_EQ(AppObject::selectedChannelDto(), nullptr);
    EXPECT_EQ(AppObject::selectedContentDto(), nullptr);
    EXPECT_EQ(AppObject::cameraAngle(), 0.0f);
    EXPECT_FALSE(AppObject::movieURL());
    EXPECT_EQ(AppObject::channelCurrentPageNo(), 1);
    EXPECT_EQ(AppObject::contentCurrentPageNo(), 1);
    EXPECT_EQ(Constants::DOWNLOAD_PATH(), secondDir.Path().string());
    EXPECT_FALSE(Log::Contains("a line of the first run"));
    // Shows that the second run's log does record lines, so the missing line above is not due to a
    // log that takes nothing.
    Log::Info("a line of the second run");
    EXPECT_TRUE(Log::Contains("a line of the second run"));
}

}  // namespace
}  // namespace vr360
