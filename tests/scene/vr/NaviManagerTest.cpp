// NaviManager in a scene drawn offscreen: a target box seen or missed by a real camera, the
// render system's visibility notices, the delayed StartNavi / StopNavi calls and the arrows.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/scene/EulerAngles.h"
#include "support/RenderTestSupport.h"
#include "vr/NaviManager.h"

namespace vr360 {
namespace {

constexpr int kDelayFrames = 6;  // 0.1 s at 60 Hz

class NaviManagerTest : public test::RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        camera = S().CreateObject("Main Camera");
        camera->AddComponent<Camera>();
        base = S().CreateObject("Base");
        container = S().CreateObject("Navi");
        left = S().CreateObject("Left", container);
        right = S().CreateObject("Right", container);
        target = S().CreateObject("Target");
        target->GetTransform().SetPosition({0.0f, 0.0f, 5.0f});  // straight ahead
        renderer = target->AddComponent<MeshRenderer>(Mesh::CreateBox(), Material::Create("Unlit/Color"));
        navi = target->AddComponent<NaviManager>();
        navi->mBase = base;
        navi->mCamera = camera;
        navi->mLeft = left;
        navi->mRight = right;
        navi->mNaviContainer = container;
    }

    void Heading(SceneObject* object, float degrees) {
        object->GetTransform().SetLocalEulerAngles({0.0f, degrees, 0.0f});
    }

    // Runs frames and notes whether the container was shown after each one.
    std::vector<bool> ContainerShown(int frames) {
        std::vector<bool> shown;
        for (int i = 0; i < frames; ++i) {
            RunFrames(1);
            shown.push_back(container->IsActiveSelf());
        }
        return shown;
    }

    // `frames` entries: `before` up to (not including) index `at`, then the opposite. A notice
    // comes in the render phase of the first frame run, so its call lands on index 6.
    static std::vector<bool> SwitchAt(int frames, int at, bool before) {
        std::vector<bool> v(frames, before);
        for (int i = at; i < frames; ++i) v[i] = !before;
        return v;
    }

    SceneObject *camera = nullptr, *base = nullptr, *container = nullptr, *left = nullptr, *right = nullptr,
                *target = nullptr;
    MeshRenderer* renderer = nullptr;
    NaviManager* navi = nullptr;
};

TEST_F(NaviManagerTest, ContainerFollowsTheTargetLeavingAndEnteringTheViewATenthOfASecondLate) {
    // Seen on the first frame: the container, shown by the scene, hides 0.1 s later.
    EXPECT_EQ(ContainerShown(10), SwitchAt(10, kDelayFrames, true));

    Heading(camera, 180.0f);  // the target is behind the camera now
    EXPECT_EQ(ContainerShown(10), SwitchAt(10, kDelayFrames, false));

    Heading(camera, 20.0f);  // back within the 60° view
    EXPECT_EQ(ContainerShown(10), SwitchAt(10, kDelayFrames, true));
}

TEST_F(NaviManagerTest, CallsAlreadyScheduledAreNotCancelledAndRunInOrder) {
    RunFrames(10);
    ASSERT_FALSE(container->IsActiveSelf());
    // Out of view on frame 1, back on frame 3: StartNavi runs on frame 7, StopNavi on frame 9.
    Heading(camera, 180.0f);
    std::vector<bool> shown = ContainerShown(2);
    Heading(camera, 0.0f);
    for (bool s : ContainerShown(10)) shown.push_back(s);
    std::vector<bool> expected(12, false);
    expected[6] = expected[7] = true;
    EXPECT_EQ(shown, expected);
}

TEST_F(NaviManagerTest, OnlyAnActiveTargetSchedulesTheArrows) {
    RunFrames(10);
    ASSERT_FALSE(container->IsActiveSelf());
    // A disabled renderer is out of every view while its object stays active: arrows show.
    renderer->SetEnabled(false);
    EXPECT_EQ(ContainerShown(10), SwitchAt(10, kDelayFrames, false));
    renderer->SetEnabled(true);
    RunFrames(10);
    ASSERT_FALSE(container->IsActiveSelf());
    // A deactivated target also stops being seen, but an inactive object schedules nothing.
    target->SetActive(false);
    EXPECT_EQ(ContainerShown(20), std::vector<bool>(20, false));
}

TEST_F(NaviManagerTest, ArrowsFollowTheHeadingsEveryFrame) {
    struct Case {
        float base, camera;
        bool right;
    } cases[] = {{10.0f, 350.0f, true}, {350.0f, 10.0f, false}, {30.0f, 30.0f, false}, {200.0f, 20.0f, false}};
    for (const Case& c : cases) {
        Heading(base, c.base);
        Heading(camera, c.camera);
        RunFrames(1);
        EXPECT_EQ(right->IsActiveSelf(), c.right) << c.base << " vs " << c.camera;
        EXPECT_EQ(left->IsActiveSelf(), !c.right) << c.base << " vs " << c.camera;
    }
}

}  // namespace
}  // namespace vr360
