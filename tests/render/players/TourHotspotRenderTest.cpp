// What the tour draws: each hotspot's icon stands on screen in the direction its angles give,
// in front of the photo, and tapping it moves to its target photo.

#include "core/AppObject.h"
#include "core/Constants.h"
#include "engine/scene/Scene.h"
#include "players/VirtualTourPlayerScene.h"
#include "scenes/SceneBuilders.h"
#include "support/PhotoPackage.h"
#include "support/RenderTestSupport.h"

namespace vr360::test {
namespace {

const glm::ivec3 kRed{250, 20, 20};

class TourHotspotRenderTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        RegisterAllScenes(E().Scenes());
        for (const std::string& key : {Constants::GOGGLES_MODE, Constants::GYRO_MODE, Constants::VR_MODE}) {
            E().GetSettings().SetInt(key, 0);
        }
        PhotoPackage package(mDataDir.Path() / "Downlords" / "42" / "tour");
        package.Photo(3, 256, 128);
        package.Photo(2, 256, 128);
        package.WriteBytes("icon.jpg", SolidJpeg(32, 32, kRed));
        package.Write("Slideshow.json", R"([{"img":[{"fileName":"p3.jpg","orderNumber":1,"jsonName":"h.json"},
                                                   {"fileName":"p2.jpg","orderNumber":2}]}])");
        // One to the right and below the horizon in front of the sphere (depth 0), and one at
        // depth 1.0, which stands opposite its heading.
        package.Write("h.json", R"([
          {"hotspotFileName":"icon.jpg","hotspot_ath":40.0,"hotspot_atv":15.0,"hotspot_depth":0.0,
           "trigger_events":[{"onClick":[{"action":"pagemove","params":[{"transitionFileName":"p2.jpg"}]}]}]},
          {"hotspotFileName":"icon.jpg","hotspot_ath":-60.0,"hotspot_atv":0.0,"hotspot_depth":1.0,
           "trigger_events":[]}])");
        AppObject::movieURL() = package.Dir().string();
        LoadAndRun(Constants::SCENE_NAME_VIRTUALTOUR_PLAYER);
        mTour = S().FindComponent<VirtualTourPlayerScene>();
        ASSERT_NE(mTour, nullptr);
        ASSERT_TRUE(RunUntil([this] { return mTour->FirstPhotoSettled() && !mTour->IsMoving(); }));
        ASSERT_EQ(S().FindObjectsWithTag("Hotspot").size(), 2u);
    }
    // The colour at the screen's centre with the camera turned to (pitch, heading).
    glm::ivec3 CentreFacing(float pitch, float heading, const char* keep = nullptr) {
        S().Find("Main Camera")->GetTransform().SetEulerAngles({pitch, heading, 0.0f});
        const PixelImage frame = Capture();
        if (keep) KeepScreenshot(frame, keep);
        return PixelAt(frame, kWidth / 2, kHeight / 2);
    }
    static bool Near(glm::ivec3 a, glm::ivec3 b) {
        const glm::ivec3 d = a - b;
        return d.x * d.x + d.y * d.y + d.z * d.z < 40 * 40;
    }
    VirtualTourPlayerScene* mTour = nullptr;
};

TEST_F(TourHotspotRenderTest, IconsAppearWhereTheirAnglesSay) {
    // At depth 0 a positive atv lies below the horizon: the camera pitches down (positive x)
    // to face it. At depth 1.0 the hotspot stands opposite its heading, -60 + 180 = 120.
    EXPECT_TRUE(Near(CentreFacing(15.0f, 40.0f, "tour-hotspot-ath40-atv15"), kRed));
    EXPECT_TRUE(Near(CentreFacing(0.0f, 120.0f), kRed));
    // Beside them, the photo.
    EXPECT_TRUE(Near(CentreFacing(15.0f, 60.0f), PhotoColour(3)));
    EXPECT_TRUE(Near(CentreFacing(-15.0f, 40.0f), PhotoColour(3)));
    EXPECT_TRUE(Near(CentreFacing(0.0f, 300.0f), PhotoColour(3)));
}

TEST_F(TourHotspotRenderTest, TappingTheIconMovesToItsPhoto) {
    CentreFacing(15.0f, 40.0f);
    ASSERT_TRUE(Tap("HotspotPrefabs"));
    ASSERT_TRUE(RunUntil([this] { return !mTour->IsMoving(); }));
    RunFrames(1);
    EXPECT_EQ(mTour->Index(), 1);
    EXPECT_TRUE(S().FindObjectsWithTag("Hotspot").empty());
    EXPECT_TRUE(Near(CentreFacing(0.0f, 200.0f), PhotoColour(2)));
}

}  // namespace
}  // namespace vr360::test
