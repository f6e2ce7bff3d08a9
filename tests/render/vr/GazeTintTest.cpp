// The gaze tint on screen: a gazed VRButton on a colour material shows the wall behind it
// through its half-alpha colour (once, not through its own back faces too), and turns opaque
// again when the gaze moves on.

#include <gtest/gtest.h>

#include "engine/gaze/EyeRaycaster.h"
#include "engine/gaze/GazeTarget.h"
#include "engine/gaze/RadialTimer.h"
#include "engine/render/Camera.h"
#include "engine/render/Collider.h"
#include "engine/render/Renderer.h"
#include "engine/scene/EulerAngles.h"
#include "support/RenderTestSupport.h"
#include "vr/VRButton.h"

namespace vr360 {
namespace {

const Color kWall{0.1f, 0.1f, 0.8f, 1.0f};
const Color kButton{0.9f, 0.9f, 0.1f, 1.0f};

class GazeTintTest : public test::RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        cameraObject = S().CreateObject("Main Camera");
        cameraObject->SetTag("MainCamera");
        camera = cameraObject->AddComponent<Camera>();
        timer = cameraObject->AddComponent<RadialTimer>();
        cameraObject->AddComponent<EyeRaycaster>();
        // One material for both buttons, as an editor would share it.
        auto shared = Material::Create("Unlit/Color");
        shared->SetColor("_Color", kButton);
        a = AddButton("A", -12.0f, shared);
        b = AddButton("B", 12.0f, shared);
        // The wall comes later in the tree, so a tinted button must wait for it to be drawn.
        // It has no collider: the gaze passes it by.
        SceneObject* wall = S().CreateObject("Wall");
        wall->GetTransform().SetPosition({0, 0, 12});
        auto wallMaterial = Material::Create("Unlit/Color");
        wallMaterial->SetColor("_Color", kWall);
        wall->AddComponent<MeshRenderer>(Mesh::CreateBox({40, 40, 0.1f}), wallMaterial);
    }

    SceneObject* AddButton(const std::string& name, float headingDegrees, const MaterialPtr& material) {
        SceneObject* object = S().CreateObject(name);
        const glm::quat turn = QuatFromEulerDegrees({0.0f, headingDegrees, 0.0f});
        object->GetTransform().SetPosition(turn * glm::vec3(0.0f, 0.0f, 5.0f));
        object->GetTransform().SetRotation(turn);
        object->AddComponent<BoxCollider>();
        auto* target = object->AddComponent<GazeTarget>();
        object->SetActive(false);
        auto* button = object->AddComponent<VRButton>();
        button->m_RadialTimer = timer;
        button->m_InteractiveItem = target;
        object->AddComponent<MeshRenderer>(Mesh::CreateBox({1, 1, 0.1f}), material);
        object->SetActive(true);
        return object;
    }

    void LookAt(float headingDegrees) {
        cameraObject->GetTransform().SetRotation(QuatFromEulerDegrees({0.0f, headingDegrees, 0.0f}));
    }

    // The pixel a little above the centre of `object` on screen (clear of any reticle).
    glm::ivec3 ColourOf(const PixelImage& image, SceneObject* object) {
        const glm::vec3 p = camera->WorldToScreenPoint(object->GetTransform().GetPosition() + glm::vec3(0, 0.25f, 0));
        return PixelAt(image, static_cast<int>(p.x), image.height - 1 - static_cast<int>(p.y));
    }

    static glm::ivec3 Bytes(const Color& c) { return glm::ivec3(glm::round(glm::vec3(c) * 255.0f)); }
    static void ExpectNear(glm::ivec3 actual, glm::ivec3 expected, const char* what) {
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(actual[i], expected[i], 6) << what << " channel " << i;
    }

    SceneObject* cameraObject = nullptr;
    Camera* camera = nullptr;
    RadialTimer* timer = nullptr;
    SceneObject* a = nullptr;
    SceneObject* b = nullptr;
};

TEST_F(GazeTintTest, TheGazedButtonShowsTheWallThroughItsHalfAlphaColour) {
    const glm::ivec3 opaque = Bytes(kButton);
    const glm::ivec3 halfOverWall = Bytes(kButton * 0.5f + kWall * 0.5f);

    LookAt(-12.0f);  // on A
    RunFrames(3);
    PixelImage image = Capture();
    SCOPED_TRACE(KeepScreenshot(image, "gaze_tint_on_a").string());
    ExpectNear(ColourOf(image, a), halfOverWall, "gazed A");
    ExpectNear(ColourOf(image, b), opaque, "B, not gazed");

    LookAt(12.0f);  // the gaze moves on to B
    RunFrames(3);
    image = Capture();
    ExpectNear(ColourOf(image, a), opaque, "A after the gaze left");
    ExpectNear(ColourOf(image, b), halfOverWall, "gazed B");

    LookAt(-12.0f);  // and comes back
    RunFrames(3);
    image = Capture();
    ExpectNear(ColourOf(image, a), halfOverWall, "A gazed again");
    ExpectNear(ColourOf(image, b), opaque, "B after the gaze left");
}

}  // namespace
}  // namespace vr360
