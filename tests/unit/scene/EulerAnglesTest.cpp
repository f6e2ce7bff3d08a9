#include <gtest/gtest.h>

#include <glm/gtc/epsilon.hpp>

#include "engine/scene/EulerAngles.h"
#include "support/EngineTestSupport.h"

namespace vr360 {
namespace {

constexpr float kEps = 1e-4f;

void ExpectNear(const glm::vec3& actual, const glm::vec3& expected, float eps = kEps) {
    EXPECT_NEAR(actual.x, expected.x, eps) << "x";
    EXPECT_NEAR(actual.y, expected.y, eps) << "y";
    EXPECT_NEAR(actual.z, expected.z, eps) << "z";
}

// Angles compared on the circle, so 359.99999 equals 0.
float CircleDistance(float a, float b) {
    float d = std::fmod(std::fabs(a - b), 360.0f);
    return d > 180.0f ? 360.0f - d : d;
}

TEST(EulerAngles, ForwardDirectionFollowsTheConvention) {
    struct Case {
        glm::vec3 euler;
        glm::vec3 forward;
    };
    const float h = std::sqrt(0.5f);
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 1}},
        {{0, 90, 0}, {1, 0, 0}},     // a positive heading turns right
        {{0, 270, 0}, {-1, 0, 0}},
        {{0, 180, 0}, {0, 0, -1}},
        {{45, 0, 0}, {0, -h, h}},    // a positive pitch looks down
        {{-45, 0, 0}, {0, h, h}},
        {{0, 0, 90}, {0, 0, 1}},     // roll leaves the forward axis
        {{45, 90, 0}, {h, -h, 0}},   // pitch happens before heading, in parent axes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "euler " << c.euler.x << "," << c.euler.y << "," << c.euler.z);
        ExpectNear(QuatFromEulerDegrees(c.euler) * glm::vec3(0, 0, 1), c.forward);
    }
}

TEST(EulerAngles, RollIsAppliedFirstAboutForward) {
    // z then x then y: with roll 90 the object's up axis lies along -x before pitch and heading.
    const glm::quat q = QuatFromEulerDegrees({0, 0, 90});
    ExpectNear(q * glm::vec3(0, 1, 0), {-1, 0, 0});
    // With heading 90 as well, that roll axis has turned with the heading: up ends along +z.
    ExpectNear(QuatFromEulerDegrees({0, 90, 90}) * glm::vec3(0, 1, 0), {0, 0, 1});
}

TEST(EulerAngles, ReadBackRanges) {
    struct Case {
        glm::vec3 in;
        glm::vec3 out;
    };
    const Case cases[] = {
        {{10, 20, 30}, {10, 20, 30}},
        {{-10, -20, -30}, {350, 340, 330}},
        {{90, 0, 0}, {90, 0, 0}},
        {{-90, 45, 0}, {270, 45, 0}},
        {{100, 0, 0}, {80, 180, 180}},  // past straight down: the same orientation, read the short way
        {{0, 360, 0}, {0, 0, 0}},
        {{0, 725, 0}, {0, 5, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "in " << c.in.x << "," << c.in.y << "," << c.in.z);
        const glm::vec3 out = EulerDegreesFromQuat(QuatFromEulerDegrees(c.in));
        EXPECT_LT(CircleDistance(out.x, c.out.x), 1e-3f);
        EXPECT_LT(CircleDistance(out.y, c.out.y), 1e-3f);
        EXPECT_LT(CircleDistance(out.z, c.out.z), 1e-3f);
        EXPECT_TRUE((out.x >= 0 && out.x <= 90.001f) || (out.x >= 270 && out.x < 360)) << out.x;
        EXPECT_GE(out.y, 0.0f);
        EXPECT_LT(out.y, 360.0f);
    }
}

TEST(EulerAngles, RoundTripsGiveTheSameOrientation) {
    for (float x = -89; x <= 89; x += 17) {
        for (float y = 0; y < 360; y += 37) {
            for (float z = 0; z < 360; z += 53) {
                const glm::quat q = QuatFromEulerDegrees({x, y, z});
                const glm::quat back = QuatFromEulerDegrees(EulerDegreesFromQuat(q));
                EXPECT_GT(std::fabs(glm::dot(q, back)), 1.0f - 1e-5f) << x << "," << y << "," << z;
            }
        }
    }
}

TEST(EulerAngles, PolesFoldRollIntoHeading) {
    const glm::quat q = QuatFromEulerDegrees({90, 30, 10});
    const glm::vec3 e = EulerDegreesFromQuat(q);
    EXPECT_NEAR(e.x, 90.0f, 1e-3f);
    EXPECT_NEAR(e.z, 0.0f, 1e-3f);
    EXPECT_GT(std::fabs(glm::dot(q, QuatFromEulerDegrees(e))), 1.0f - 1e-5f);
}

class TransformPlacement : public test::EngineTest {};

// A hotspot is placed by turning its container: container at world (0, 270, 0) turned by
// (0, ath, -atv) puts a child at local (d, 0, 0) at d × (cos atv sin ath, -sin atv, cos atv cos ath).
TEST_F(TransformPlacement, TourHotspotLandsWhereTheWorkedExampleSays) {
    struct Case {
        float ath, atv, d;
    };
    const Case cases[] = {{0, 0, -3}, {30, 0, -3}, {0, 20, -3}, {-45, 10, -3}, {120, -30, 7.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "ath " << c.ath << " atv " << c.atv);
        SceneObject* container = S().CreateObject("HotspotContainer");
        container->GetTransform().SetEulerAngles({0, 270, 0});
        SceneObject* hotspot = S().CreateObject("HotspotPrefabs");
        hotspot->SetParent(container, true);
        hotspot->GetTransform().SetLocalPosition({c.d, 0, 0});
        const float a = c.ath < 0 ? c.ath + 360 : c.ath;
        const glm::vec3 e = container->GetTransform().GetEulerAngles();
        container->GetTransform().SetEulerAngles({e.x, e.y + a, e.z - c.atv});
        hotspot->SetParent(nullptr, true);
        container->GetTransform().SetEulerAngles({0, 270, 0});
        hotspot->SetParent(container, true);

        const float ath = glm::radians(c.ath), atv = glm::radians(c.atv);
        const glm::vec3 expected = c.d * glm::vec3(std::cos(atv) * std::sin(ath), -std::sin(atv), std::cos(atv) * std::cos(ath));
        ExpectNear(hotspot->GetTransform().GetPosition(), expected, 1e-3f);
        container->Destroy();
    }
}

TEST_F(TransformPlacement, ReparentingKeepsWorldOrLocalPlacementAsAsked) {
    SceneObject* parent = S().CreateObject("Parent");
    parent->GetTransform().SetPosition({1, 2, 3});
    parent->GetTransform().SetEulerAngles({0, 90, 0});
    parent->GetTransform().SetLocalScale({2, 2, 2});
    SceneObject* child = S().CreateObject("Child");
    child->GetTransform().SetPosition({5, 0, 0});

    child->SetParent(parent, true);
    ExpectNear(child->GetTransform().GetPosition(), {5, 0, 0});
    ExpectNear(child->GetTransform().GetLossyScale(), {1, 1, 1});
    ExpectNear(child->GetTransform().GetEulerAngles(), {0, 0, 0});

    SceneObject* other = S().CreateObject("Other");
    other->GetTransform().SetLocalPosition({4, 0, 0});
    other->SetParent(parent, false);
    ExpectNear(other->GetTransform().GetLocalPosition(), {4, 0, 0});
    // Local (4,0,0) under a parent turned right by 90 and scaled 2 lies 8 units along -z.
    ExpectNear(other->GetTransform().GetPosition(), {1, 2, -5});
}

}  // namespace
}  // namespace vr360
