// Cameras: projection both ways, viewport rectangles through resizes, visibility notices, and
// taps that reach colliders.

#include "engine/render/Camera.h"
#include "engine/render/Collider.h"
#include "engine/render/Renderer.h"
#include "engine/render/Screen.h"
#include "engine/scene/Behaviour.h"
#include "support/RenderTestSupport.h"

namespace vr360::test {
namespace {

// Keeps the notices in arrival order, so a test compares the whole history and a repeated notice
// fails as surely as a missing one.
class Watcher : public Behaviour, public VisibilityReceiver {
    VR360_CLONEABLE(Watcher)
public:
    void OnBecameVisible() override { events.push_back("visible"); }
    void OnBecameInvisible() override { events.push_back("invisible"); }
    std::vector<std::string> events;
};

class CameraTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        mCameraObject = S().CreateObject("Camera");
        mCamera = mCameraObject->AddComponent<Camera>();
    }
    SceneObject* mCameraObject = nullptr;
    Camera* mCamera = nullptr;
};

// A turned and shifted pose keeps errors in the view transform from hiding behind an identity
// matrix. Each pixel becomes a ray, and a point on that ray must project back to the same pixel;
// the distance of 7 is arbitrary, as the whole ray shares one pixel.
TEST_F(CameraTest, ScreenPointsAndRaysAgree) {
    mCameraObject->GetTransform().SetEulerAngles({20.0f, 70.0f, 0.0f});
    mCameraObject->GetTransform().SetPosition({1, 2, 3});
    for (glm::vec2 p : {glm::vec2(160, 120), glm::vec2(10, 230), glm::vec2(300, 5)}) {
        const Ray ray = mCamera->ScreenPointToRay(p);
        const glm::vec3 back = mCamera->WorldToScreenPoint(ray.GetPoint(7.0f));
        EXPECT_NEAR(back.x, p.x, 0.01f);
        EXPECT_NEAR(back.y, p.y, 0.01f);
        // A positive z means the point lies in front of the camera.
        EXPECT_GT(back.z, 0.0f);
    }
    // The centre of the screen looks along the camera's forward axis.
    const Ray centre = mCamera->ScreenPointToRay({160, 120});
    EXPECT_NEAR(glm::dot(centre.direction, mCameraObject->GetTransform().Forward()), 1.0f, 1e-4f);
}

TEST_F(CameraTest, ViewportRectFollowsTheScreen) {
    mCamera->SetRect({0.25f, 0.0f, 0.5f, 1.0f});
    // Half of the 320 pixel width over the full height gives 160 by 240.
    EXPECT_FLOAT_EQ(mCamera->GetAspect(), 160.0f / 240.0f);
    W().SetSize(400, 100);
    RunFrames(1);
    const Rect r = mCamera->GetPixelRect();
    // The rect is kept as fractions: 0.25 * 400 = 100 for x, 0.5 * 400 = 200 for the width, and so
    // an aspect of 200 / 100.
    EXPECT_FLOAT_EQ(r.x, 100.0f);
    EXPECT_FLOAT_EQ(r.width, 200.0f);
    EXPECT_FLOAT_EQ(mCamera->GetAspect(), 2.0f);
    W().SetSize(kWidth, kHeight);
}

TEST_F(CameraTest, VisibilityNoticesFollowTheView) {
    SceneObject* target = S().CreateObject("Target");
    target->GetTransform().SetPosition({0, 0, 5});
    target->AddComponent<MeshRenderer>(Mesh::CreateBox(), Material::Create("Unlit/Color"));
    auto* watcher = target->AddComponent<Watcher>();
    RunFrames(2);
    // Two frames but one notice: only a change is reported.
    EXPECT_EQ(watcher->events, (std::vector<std::string>{"visible"}));

    // A half turn leaves the target behind the camera.
    mCameraObject->GetTransform().SetEulerAngles({0, 180, 0});
    RunFrames(2);
    EXPECT_EQ(watcher->events, (std::vector<std::string>{"visible", "invisible"}));

    mCameraObject->GetTransform().SetEulerAngles({0, 0, 0});
    // This frame makes the target visible again; without it, disabling the renderer would change
    // nothing and the last two notices would be missing.
    RunFrames(1);
    target->GetComponent<MeshRenderer>()->SetEnabled(false);
    RunFrames(1);
    EXPECT_EQ(watcher->events, (std::vector<std::string>{"visible", "invisible", "visible", "invisible"}));
}

TEST_F(CameraTest, RaysHitTheNearestCollider) {
    SceneObject* near = S().CreateObject("Near");
    near->GetTransform().SetPosition({0, 0, 4});
    near->AddComponent<SphereCollider>()->radius = 0.5f;
    SceneObject* far = S().CreateObject("Far");
    far->GetTransform().SetPosition({0, 0, 8});
    far->GetTransform().SetLocalScale({2, 2, 2});
    far->AddComponent<BoxCollider>();
    auto hit = Physics::Raycast({{0, 0, 0}, {0, 0, 1}});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider->GetSceneObject(), near);
    // The sphere's centre at 4 less its radius of 0.5.
    EXPECT_NEAR(hit->distance, 3.5f, 1e-4f);
    // An inactive object no longer stops rays, so the same ray now reaches the box behind it.
    near->SetActive(false);
    hit = Physics::Raycast({{0, 0, 0}, {0, 0, 1}});
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->distance, 7.0f, 1e-4f);  // the scaled box's face
    // The face at 7 lies beyond the limit of 6.
    EXPECT_FALSE(Physics::Raycast({{0, 0, 0}, {0, 0, 1}}, 6.0f));
    // Starting at y = 3, this ray passes over the box, whose top is at y = 1.
    EXPECT_FALSE(Physics::Raycast({{0, 3, 0}, {0, 0, 1}}));
}

TEST_F(CameraTest, TapLandsOnTheObjectsProjectedCentre) {
    SceneObject* card = S().CreateObject("Card");
    // Off centre on purpose: the card spans x from 0.5 to 1.5, so a tap at the middle of the
    // screen would miss it.
    card->GetTransform().SetPosition({1.0f, -0.5f, 6.0f});
    card->AddComponent<MeshRenderer>(Mesh::CreateQuad(), Material::Create("Unlit/Color"));
    card->AddComponent<BoxCollider>();
    RunFrames(1);
    std::vector<Touch> seen;
    // Tap runs its own frames, so a hook gathers the touches of each as it passes.
    E().AddFrameHook(FramePhase::Late, [&] {
        for (const Touch& t : E().GetInput().Touches()) seen.push_back(t);
    });
    ASSERT_TRUE(Tap("Card"));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].phase, TouchPhase::Began);
    EXPECT_EQ(seen[1].phase, TouchPhase::Ended);
    // Casting from the recorded position checks where the touch really landed, beyond Tap's own
    // result.
    auto hit = Physics::Raycast(mCamera->ScreenPointToRay(seen[0].position));
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider->GetSceneObject(), card);
}

}  // namespace
}  // namespace vr360::test
