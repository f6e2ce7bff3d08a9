// The stereo display on the offscreen GL window: two eye views side by side through the lens
// distortion, the gear button that a tap presses, and the gaze overlay in mono.

#include <gtest/gtest.h>

#include "core/AppObject.h"
#include "engine/gaze/EyeRaycaster.h"
#include "engine/gaze/RadialTimer.h"
#include "engine/gaze/Reticle.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/xr/StereoRenderer.h"
#include "engine/xr/XrDisplay.h"
#include "support/RenderTestSupport.h"
#include "vr/VrModeControllerCustom.h"

namespace vr360 {
namespace {

class StereoScript : public Behaviour {
    VR360_CLONEABLE(StereoScript)
public:
    VrModeControllerCustom mVrModeController;
    int pressedFrames = 0;
    void Start() override { StartTask("StartXR", mVrModeController.StartXR()); }
    void Update() override {
        mVrModeController.PressedButtonAction([this] { ++pressedFrames; });
    }
};

class StereoRenderTest : public test::RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        XrDisplay::Get().ResetForTests();
        stereo = std::make_unique<StereoRenderer>(G());
        SceneObject* camera = S().CreateObject("Main Camera");
        camera->SetTag("MainCamera");
        camera->AddComponent<Camera>()->backgroundColor = {0.1f, 0.1f, 0.3f, 1.0f};
        camera->AddComponent<EyeRaycaster>();
        camera->AddComponent<RadialTimer>();
        camera->AddComponent<Reticle>();
        // A red wall straight ahead with a green bar across it, and a yellow block to the right.
        AddBox({0, 0, 6}, {6, 6, 0.1f}, {0.9f, 0.1f, 0.1f, 1});
        AddBox({0, 0, 5.9f}, {6, 0.4f, 0.1f}, {0.1f, 0.8f, 0.1f, 1});
        AddBox({4, 0, 5}, {1, 1, 1}, {0.9f, 0.9f, 0.1f, 1});
    }
    void TearDown() override {
        stereo.reset();
        XrDisplay::Get().ResetForTests();
        RenderTest::TearDown();
    }
    void AddBox(glm::vec3 position, glm::vec3 size, Color colour) {
        SceneObject* box = S().CreateObject("Box");
        box->GetTransform().SetPosition(position);
        auto material = Material::Create("Unlit/Color");
        material->SetColor("_Color", colour);
        box->AddComponent<MeshRenderer>(Mesh::CreateBox(size), material);
    }
    std::unique_ptr<StereoRenderer> stereo;
};

bool IsRed(glm::ivec3 p) { return p.r > 150 && p.g < 80 && p.b < 80; }

TEST_F(StereoRenderTest, TwoDistortedEyeViewsSideBySideWithTheGear) {
    AppObject::isVRMode = true;
    auto* script = S().CreateObject("SceneScript")->AddComponent<StereoScript>();
    RunFrames(4);
    ASSERT_TRUE(XrDisplay::Get().IsStereoRunning());
    const PixelImage image = Capture();
    const auto file = KeepScreenshot(image, "stereo_mode");
    SCOPED_TRACE(file.string());
    const int w = kWidth, h = kHeight;
    // Each eye sees the red wall around its own centre.
    EXPECT_TRUE(IsRed(PixelAt(image, w / 4, h / 2 + 30)));
    EXPECT_TRUE(IsRed(PixelAt(image, 3 * w / 4, h / 2 + 30)));
    // The corners lie outside what the lens shows: black.
    for (auto [x, y] : {std::pair{1, 1}, std::pair{w - 2, 1}, std::pair{1, h - 2}, std::pair{w - 2, h - 2}}) {
        EXPECT_EQ(PixelAt(image, x, y), glm::ivec3(0, 0, 0)) << x << "," << y;
    }
    // The gear at the top centre (image rows run from the top), on the divider's line.
    const Rect gear = StereoRenderer::GearRect(w, h);
    const int gearTop = static_cast<int>(h - (gear.y + gear.height));
    const glm::ivec3 gearPixel = PixelAt(image, w / 2 + static_cast<int>(gear.width * 0.3f), gearTop + static_cast<int>(gear.height / 2));
    EXPECT_GT(gearPixel.r, 200);
    EXPECT_GT(gearPixel.g, 200);

    // A tap on the gear presses it for one frame: the player's pause callback runs once.
    E().GetInput().SetTouches({Touch{0, {gear.x + gear.width * 0.8f, gear.y + gear.height * 0.5f}, {0, 0}, TouchPhase::Began}});
    RunFrames(1);
    E().GetInput().SetTouches({});
    RunFrames(3);
    EXPECT_EQ(script->pressedFrames, 1);
    EXPECT_EQ(XrDisplay::Get().ScanCount(), 1);
}

TEST_F(StereoRenderTest, WithoutStereoTheViewIsMonoWithTheReticle) {
    RunFrames(2);
    const PixelImage image = Capture();
    KeepScreenshot(image, "mono_with_reticle");
    EXPECT_EQ(PixelAt(image, kWidth / 2, kHeight / 2), glm::ivec3(255, 255, 255)) << "the reticle dot";
    EXPECT_TRUE(IsRed(PixelAt(image, 70, kHeight / 2 + 40))) << "the wall, undistorted, no second eye";
    EXPECT_TRUE(IsRed(PixelAt(image, kWidth / 2 + 20, kHeight / 2 + 40)));
}

}  // namespace
}  // namespace vr360
