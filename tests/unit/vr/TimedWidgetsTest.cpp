// The widgets that act on the frame clock: Flashing's blinking and HeatmapGliderTarget's jumps,
// on the engine's fixed 60 Hz clock and, where frame rate matters, on 30 frames a second.

#include <functional>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "engine/render/Renderer.h"
#include "support/EngineTestSupport.h"
#include "vr/Flashing.h"
#include "vr/HeatmapGliderTarget.h"

namespace vr360 {
namespace {

class TimedWidgetsTest : public test::EngineTest {
protected:
    // Runs `frames` frames, each `step` seconds long (none: the fixed 1/60 s), and returns the
    // frame numbers (1-based, from now) after which `changed` reported a change.
    std::vector<int> ChangeFrames(int frames, const std::function<bool()>& changed, double step = 0.0) {
        std::vector<int> at;
        for (int i = 1; i <= frames; ++i) {
            if (step > 0.0) E().GetClock().OverrideNextStep(step);
            E().RunFrame();
            if (changed()) at.push_back(i);
        }
        return at;
    }

    std::vector<int> FlashToggles(float interval, bool startsOn, int frames, double step = 0.0) {
        SceneObject* object = S().CreateObject("Blinker");
        auto* renderer = object->AddComponent<MeshRenderer>(Mesh::CreateQuad(), Material::Create("Unlit/Color"));
        renderer->SetEnabled(startsOn);
        auto* flashing = object->AddComponent<Flashing>();
        flashing->interval = interval;
        flashing->mFlashing = renderer;
        // The blinking starts from the renderer's state in the scene, whichever it is.
        bool last = startsOn;
        auto toggles = ChangeFrames(frames, [&] {
            const bool changed = renderer->IsEnabled() != last;
            last = renderer->IsEnabled();
            return changed;
        }, step);
        object->Destroy();
        RunFrames(1);
        return toggles;
    }
};

TEST_F(TimedWidgetsTest, FlashingTogglesWhenMoreThanTheIntervalHasAddedUpAndDropsTheOvershoot) {
    struct Case {
        const char* name;
        float interval;
        bool startsOn;
        int frames;
        double step;  // 0: the fixed 60 Hz clock
        std::vector<int> toggles;
    } cases[] = {
        // 60 frames make exactly 1 s, which is not more than 1 s: the toggle comes a frame later.
        {"1 s at 60 Hz", 1.0f, true, 250, 0.0, {61, 122, 183, 244}},
        {"1 s at 60 Hz from off", 1.0f, false, 130, 0.0, {61, 122}},
        // 0.105 s: 7 frames (0.1167 s) pass it with 0.0117 s over. Carried over, the next
        // toggle would come 6 frames later; dropped, it takes 7 again.
        {"0.105 s at 60 Hz", 0.105f, true, 30, 0.0, {7, 14, 21, 28}},
        {"0 s: every frame", 0.0f, true, 4, 0.0, {1, 2, 3, 4}},
        // 30 frames a second: 30 frames add up to exactly 1 s, the 31st passes it.
        {"1 s at 30 fps", 1.0f, true, 100, 1.0 / 30.0, {31, 62, 93}},
        {"0.5 s at 30 fps", 0.5f, true, 50, 1.0 / 30.0, {16, 32, 48}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FlashToggles(c.interval, c.startsOn, c.frames, c.step), c.toggles);
    }
}

class GliderTest : public TimedWidgetsTest {
protected:
    HeatmapGliderTarget* AddGlider(float area, float period, unsigned seed) {
        glider = S().CreateObject("Target");
        glider->GetTransform().SetPosition({1234.0f, 1234.0f, 1234.0f});  // outside every cube
        auto* target = glider->AddComponent<HeatmapGliderTarget>();
        target->m_Area = area;
        target->m_ChangeFreq = period;
        target->Seed(seed);
        return target;
    }

    std::vector<int> JumpFrames(int frames, std::vector<glm::vec3>* positions = nullptr) {
        glm::vec3 last = glider->GetTransform().GetPosition();
        return ChangeFrames(frames, [&] {
            const glm::vec3 now = glider->GetTransform().GetPosition();
            const bool changed = now != last;
            if (changed && positions) positions->push_back(now);
            last = now;
            return changed;
        });
    }

    SceneObject* glider = nullptr;
};

TEST_F(GliderTest, JumpsOnceAtStartThenEveryPeriod) {
    struct Case {
        const char* name;
        float area, period;
        int frames;
        std::vector<int> jumps;
    } cases[] = {
        // Starts on the first frame; 3 s are 180 frames.
        {"defaults", 100.0f, 3.0f, 600, {1, 181, 361, 541}},
        {"half a second", 2.0f, 0.5f, 100, {1, 31, 61, 91}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AddGlider(c.area, c.period, 7);
        std::vector<glm::vec3> positions;
        EXPECT_EQ(JumpFrames(c.frames, &positions), c.jumps);
        for (const glm::vec3& p : positions) {
            for (int axis = 0; axis < 3; ++axis) {
                EXPECT_GE(p[axis], -c.area);
                EXPECT_LE(p[axis], c.area);
            }
        }
        glider->Destroy();
        RunFrames(1);
    }
}

TEST_F(GliderTest, PositionsSpreadOverTheWholeCubeOnEachAxis) {
    constexpr float kArea = 5.0f;
    AddGlider(kArea, 1.0f / 60.0f, 11);  // a jump every frame or two
    std::vector<glm::vec3> positions;
    JumpFrames(400, &positions);
    ASSERT_GE(positions.size(), 150u);
    glm::vec3 lo(kArea), hi(-kArea);
    std::set<float> distinct;
    for (const glm::vec3& p : positions) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
        // The three axes are drawn one by one, not copied from one draw.
        EXPECT_FALSE(p.x == p.y && p.y == p.z);
        distinct.insert(p.x);
    }
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_GE(lo[axis], -kArea);
        EXPECT_LE(hi[axis], kArea);
        EXPECT_LT(lo[axis], -0.8f * kArea) << axis;
        EXPECT_GT(hi[axis], 0.8f * kArea) << axis;
    }
    EXPECT_GT(distinct.size(), positions.size() * 9 / 10);
}

TEST_F(GliderTest, AZeroAreaPinsTheTargetToTheOrigin) {
    AddGlider(0.0f, 0.25f, 3);
    RunFrames(40);
    EXPECT_EQ(glider->GetTransform().GetPosition(), glm::vec3(0.0f));
}

TEST_F(GliderTest, TheTaskEndsWithItsObject) {
    HeatmapGliderTarget* target = AddGlider(10.0f, 0.5f, 5);
    RunFrames(40);  // the start jump and one timed one: the chain of tasks is running
    EXPECT_EQ(target->RunningTaskCount(), 1u);
    glider->Destroy();
    RunFrames(1);
    EXPECT_EQ(E().Tasks().Count(), 0u);
    RunFrames(120);  // past several periods: nothing wakes up for the dead object
    EXPECT_EQ(E().Tasks().Count(), 0u);
}

}  // namespace
}  // namespace vr360
