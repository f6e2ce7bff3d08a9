// The stereo display on the offscreen GL window: two eye views side by side through the lens
// distortion, each from its own eye (a near post lies on the nose side of each), the reticle and
// ring in each eye at the depth of what the gaze hits, the gear button that a tap presses, and
// the gaze overlay in mono.

#include <functional>

#include <gtest/gtest.h>

#include "core/AppObject.h"
#include "engine/gaze/EyeRaycaster.h"
#include "engine/gaze/RadialTimer.h"
#include "engine/gaze/Reticle.h"
#include "engine/render/Camera.h"
#include "engine/render/Collider.h"
#include "engine/render/Renderer.h"
#include "engine/xr/EyeLayout.h"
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
        W().SetSize(kWidth, kHeight);
        stereo.reset();
        RenderTest::TearDown();
    }
    SceneObject* AddBox(glm::vec3 position, glm::vec3 size, Color colour) {
        SceneObject* box = S().CreateObject("Box");
        box->GetTransform().SetPosition(position);
        auto material = Material::Create("Unlit/Color");
        material->SetColor("_Color", colour);
        box->AddComponent<MeshRenderer>(Mesh::CreateBox(size), material);
        return box;
    }
    // The camera looks narrower than the eyes do; a cyan block to the right, outside the
    // camera's own frustum, lies in the right part of each eye's wider view. Stereo runs.
    SceneObject* StartStereoWithABlockOnlyTheEyesSee() {
        S().Find("Main Camera")->GetComponent<Camera>()->fieldOfView = 30.0f;
        SceneObject* block = AddBox({2.75f, 0, 5}, {0.5f, 0.5f, 0.5f}, {0.1f, 0.8f, 0.8f, 1});
        AppObject::isVRMode() = true;
        S().CreateObject("SceneScript")->AddComponent<StereoScript>();
        RunFrames(4);
        return block;
    }
    std::unique_ptr<StereoRenderer> stereo;
};

bool IsRed(glm::ivec3 p) { return p.r > 150 && p.g < 80 && p.b < 80; }
bool IsCyan(glm::ivec3 p) { return p.r < 100 && p.g > 150 && p.b > 150; }
bool IsWhite(glm::ivec3 p) { return p.r > 180 && p.g > 180 && p.b > 180; }

// The first and last columns in [from, to) of `row` whose pixel passes `test`; none when none.
std::optional<std::pair<int, int>> SpanInRow(const PixelImage& image, int row, int from, int to,
                                             bool (*test)(glm::ivec3)) {
    int lo = to, hi = -1;
    for (int x = from; x < to; ++x) {
        const std::uint8_t* p = image.Pixel(x, row);
        if (!test({p[0], p[1], p[2]})) continue;
        lo = std::min(lo, x);
        hi = std::max(hi, x);
    }
    if (hi < 0) return std::nullopt;
    return std::pair{lo, hi};
}

TEST_F(StereoRenderTest, TwoDistortedEyeViewsSideBySideWithTheGear) {
    AppObject::isVRMode() = true;
    auto* script = S().CreateObject("SceneScript")->AddComponent<StereoScript>();
    RunFrames(4);
    ASSERT_TRUE(XrDisplay::Current().IsStereoRunning());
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
    // Its edges are smooth: pixels along them are partly covered, grey between white and black.
    int partial = 0;
    for (int y = gearTop; y < gearTop + static_cast<int>(gear.height); ++y) {
        for (int x = static_cast<int>(gear.x); x < static_cast<int>(gear.x + gear.width); ++x) {
            const int r = PixelAt(image, x, y).r;
            if (r > 40 && r < 215) ++partial;
        }
    }
    EXPECT_GT(partial, static_cast<int>(gear.width)) << "the gear's edges are stair steps";

    // A tap on the gear presses it for one frame: the player's pause callback runs once.
    E().GetInput().SetTouches({Touch{0, {gear.x + gear.width * 0.8f, gear.y + gear.height * 0.5f}, {0, 0}, TouchPhase::Began}});
    RunFrames(1);
    E().GetInput().SetTouches({});
    RunFrames(3);
    EXPECT_EQ(script->pressedFrames, 1);
    EXPECT_EQ(XrDisplay::Current().ScanCount(), 1);
}

TEST_F(StereoRenderTest, WithoutStereoTheViewIsMonoWithTheReticle) {
    RunFrames(2);
    const PixelImage image = Capture();
    KeepScreenshot(image, "mono_with_reticle");
    EXPECT_EQ(PixelAt(image, kWidth / 2, kHeight / 2), glm::ivec3(255, 255, 255)) << "the reticle dot";
    EXPECT_TRUE(IsRed(PixelAt(image, 70, kHeight / 2 + 40))) << "the wall, undistorted, no second eye";
    EXPECT_TRUE(IsRed(PixelAt(image, kWidth / 2 + 20, kHeight / 2 + 40)));
}

TEST_F(StereoRenderTest, AnEyeDrawsWhatOnlyItSeesPastTheCameraView) {
    auto* camera = S().Find("Main Camera")->GetComponent<Camera>();
    SceneObject* block = StartStereoWithABlockOnlyTheEyesSee();
    ASSERT_TRUE(XrDisplay::Current().IsStereoRunning());
    auto* renderer = block->GetComponent<MeshRenderer>();
    ASSERT_FALSE(camera->SeesBounds(renderer->GetBounds())) << "the block must lie outside the camera's own view";
    EXPECT_TRUE(renderer->IsVisible()) << "seen by an eye, so visible to the visibility notices";
    const PixelImage image = Capture();
    const auto file = KeepScreenshot(image, "stereo_eye_sees_past_camera");
    SCOPED_TRACE(file.string());
    // The right half of the right eye.
    int cyan = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 3 * kWidth / 4; x < kWidth; ++x) {
            if (IsCyan(PixelAt(image, x, y))) ++cyan;
        }
    }
    EXPECT_GT(cyan, 20) << "the block is missing from the right eye";
}

bool IsBlue(glm::ivec3 p) { return p.r < 80 && p.g < 80 && p.b > 150; }

// A material shows each eye its own region of its texture, as a stereo picture needs: a picture
// red on its left half and blue on its right, the left eye's region on the red half and the right
// eye's on the blue. Drawn on its own, the camera shows the mono region (here the blue half).
TEST_F(StereoRenderTest, EachEyeSeesItsOwnRegionOfTheTexture) {
    PixelImage picture;
    picture.width = 64;
    picture.height = 8;
    picture.rgba.resize(static_cast<std::size_t>(picture.width) * picture.height * 4, 255);
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            std::uint8_t* p = &picture.rgba[(static_cast<std::size_t>(y) * picture.width + x) * 4];
            p[0] = x < 32 ? 230 : 20;
            p[1] = 20;
            p[2] = x < 32 ? 20 : 230;
        }
    }
    TexturePtr texture = Texture::FromImage(std::move(picture));
    texture->SetWrap(TextureWrap::Clamp);
    MaterialPtr material = Material::Create("Unlit/Texture");
    material->SetMainTexture(texture);
    material->SetMainTextureRegion(Eye::Left, {0.0f, 0.0f, 0.5f, 1.0f});
    material->SetMainTextureRegion(Eye::Right, {0.5f, 0.0f, 0.5f, 1.0f});
    material->SetMainTextureRegion(Eye::Mono, {0.5f, 0.0f, 0.5f, 1.0f});
    SceneObject* screen = S().CreateObject("Picture");
    screen->GetTransform().SetPosition({0, 0, 3});
    screen->AddComponent<MeshRenderer>(Mesh::CreateQuad(8.0f, 8.0f), material);

    // Below the reticle, on the line where the whole picture would turn from red to blue.
    RunFrames(2);
    const PixelImage mono = Capture();
    EXPECT_TRUE(IsBlue(PixelAt(mono, kWidth / 2, kHeight / 2 + 40))) << KeepScreenshot(mono, "eye_regions_mono");

    AppObject::isVRMode() = true;
    S().CreateObject("SceneScript")->AddComponent<StereoScript>();
    RunFrames(4);
    ASSERT_TRUE(XrDisplay::Current().IsStereoRunning());
    const PixelImage image = Capture();
    const auto file = KeepScreenshot(image, "eye_regions_stereo");
    SCOPED_TRACE(file.string());
    const float lensShift = XrDisplay::Current().CurrentProfile().interLensDistanceMeters * 0.5f /
                            StereoRenderer::kAssumedScreenWidthMeters * kWidth;
    const int row = kHeight / 2 + 40;
    EXPECT_TRUE(IsRed(PixelAt(image, static_cast<int>(kWidth * 0.5f - lensShift), row))) << "the left eye";
    EXPECT_TRUE(IsBlue(PixelAt(image, static_cast<int>(kWidth * 0.5f + lensShift), row))) << "the right eye";
}

// In an interactive window the stereo view is drawn again only when it would change: not for a
// still head, but for a turned head, a change that only an eye sees past the camera's view, and
// every frame of a filling ring.
TEST_F(StereoRenderTest, AStillHeadIsNotDrawnAgainButEachChangeIs) {
    auto* camera = S().Find("Main Camera")->GetComponent<Camera>();
    SceneObject* block = StartStereoWithABlockOnlyTheEyesSee();
    ASSERT_TRUE(XrDisplay::Current().IsStereoRunning());
    ASSERT_FALSE(camera->SeesBounds(block->GetComponent<MeshRenderer>()->GetBounds()));
    G().SetSkipUnchangedFrames(true);
    const auto drawnOver = [this](int frames) {
        const std::uint64_t before = G().FramesDrawn();
        RunFrames(frames);
        return G().FramesDrawn() - before;
    };
    RunFrames(3);  // the window's own first events pass
    EXPECT_EQ(drawnOver(10), 0u) << "a still head was drawn again";

    struct Case {
        const char* name;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"head turned", [&] { camera->GetTransform().SetLocalRotation(glm::angleAxis(glm::radians(2.0f), glm::vec3(0, 1, 0))); }},
        {"head back", [&] { camera->GetTransform().SetLocalRotation(glm::quat(1, 0, 0, 0)); }},
        {"block only an eye sees recoloured",
         [&] { block->GetComponent<MeshRenderer>()->GetSharedMaterial()->SetColor("_Color", Color{0.9f, 0.9f, 0.9f, 1}); }},
        {"window resized", [&] { W().SetSize(kWidth + 16, kHeight); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        EXPECT_GE(drawnOver(1), 1u);
        RunFrames(2);
        EXPECT_EQ(drawnOver(5), 0u);
    }

    // The ring fills while the gaze rests: each frame differs, each is drawn; once full it stays.
    auto* timer = camera->GetSceneObject()->GetComponent<RadialTimer>();
    timer->SelectionDurationSeconds = 0.5f;
    timer->Show();
    EXPECT_EQ(drawnOver(10), 10u);
    RunFrames(30);
    ASSERT_EQ(timer->FillAmount(), 1.0f);
    EXPECT_EQ(drawnOver(5), 0u);
}

struct ScreenSize {
    int width, height;
};

void PrintTo(const ScreenSize& size, std::ostream* os) { *os << size.width << "x" << size.height; }

class StereoEyesTest : public StereoRenderTest, public ::testing::WithParamInterface<ScreenSize> {};

TEST_P(StereoEyesTest, EachEyeSeesANearPostFromItsOwnSideWithTheReticleOnIt) {
    const auto [w, h] = GetParam();
    W().SetSize(w, h);
    // A thin cyan post 0.6 m straight ahead, between the eyes: the left eye sees it right of its
    // own centre and the right eye left of it. The gaze ray hits it, so the reticle and the full
    // ring must sit on the post in each eye, not at the eye's centre (infinite depth).
    SceneObject* post = AddBox({0, 0, 0.6f}, {0.03f, 1.0f, 0.03f}, {0.1f, 0.8f, 0.8f, 1});
    post->AddComponent<BoxCollider>()->size = {0.03f, 1.0f, 0.03f};
    auto* timer = S().Find("Main Camera")->GetComponent<RadialTimer>();
    timer->SelectionDurationSeconds = 0.1f;
    timer->Show();  // a full ring stays until hidden
    AppObject::isVRMode() = true;
    S().CreateObject("SceneScript")->AddComponent<StereoScript>();
    RunFrames(12);
    ASSERT_TRUE(XrDisplay::Current().IsStereoRunning());
    ASSERT_EQ(timer->FillAmount(), 1.0f);
    const PixelImage image = Capture();
    const auto file = KeepScreenshot(image, "stereo_eyes_" + std::to_string(w) + "x" + std::to_string(h));
    SCOPED_TRACE(file.string());

    const ViewerProfile& profile = XrDisplay::Current().CurrentProfile();
    const float lensShift = profile.interLensDistanceMeters * 0.5f / StereoRenderer::kAssumedScreenWidthMeters * w;
    // The ring's expected diameter on screen: its angle through the eye's vertical field of view,
    // over the eye's own height (an upright screen's eyes are no taller than wide).
    const float eyeHeight = EyeViewport(Eye::Left, w, h).height;
    const float ringDiameter = 2.0f * std::tan(glm::radians(Reticle::kDefaultRingDiameterDegrees * 0.5f)) /
                               std::tan(glm::radians(profile.fieldOfViewDegrees)) * eyeHeight * 0.5f;
    const int centreRow = h / 2;
    const int postRow = centreRow - static_cast<int>(ringDiameter);  // clear of the ring
    for (int eye = 0; eye < 2; ++eye) {
        SCOPED_TRACE(eye == 0 ? "left eye" : "right eye");
        const int from = eye * w / 2, to = from + w / 2;
        const float lensCentre = w * 0.5f + (eye == 0 ? -lensShift : lensShift);
        const auto postSpan = SpanInRow(image, postRow, from, to, IsCyan);
        ASSERT_TRUE(postSpan) << "no post in this eye";
        const float postCentre = (postSpan->first + postSpan->second) * 0.5f;
        // The nose side: right of the left eye's centre, left of the right eye's.
        const float towardsNose = eye == 0 ? postCentre - lensCentre : lensCentre - postCentre;
        EXPECT_GT(towardsNose, 3.0f) << "post at " << postCentre << ", lens centre " << lensCentre;

        const auto reticleSpan = SpanInRow(image, centreRow, from, to, IsWhite);
        ASSERT_TRUE(reticleSpan) << "no reticle in this eye";
        const float reticleCentre = (reticleSpan->first + reticleSpan->second) * 0.5f;
        EXPECT_NEAR(reticleCentre, postCentre, 2.0f) << "the reticle is not at the post's depth";
        EXPECT_TRUE(IsWhite(PixelAt(image, static_cast<int>(reticleCentre), centreRow))) << "the dot";
        const float diameter = static_cast<float>(reticleSpan->second - reticleSpan->first + 1);
        EXPECT_NEAR(diameter, ringDiameter, 0.15f * ringDiameter + 2.0f) << "the ring's size";
    }
}

class MonoReticleTest : public StereoRenderTest, public ::testing::WithParamInterface<ScreenSize> {};

TEST_P(MonoReticleTest, TheHandHeldRingIsAShareOfTheScreenAndFillsFromTheTop) {
    const auto [w, h] = GetParam();
    W().SetSize(w, h);
    auto* timer = S().Find("Main Camera")->GetComponent<RadialTimer>();
    timer->Show();
    RunFrames(static_cast<int>(timer->SelectionSeconds() * 60.0f * 0.5f));  // about half full
    const PixelImage image = Capture();
    const auto file = KeepScreenshot(image, "mono_reticle_" + std::to_string(w) + "x" + std::to_string(h));
    SCOPED_TRACE(file.string());
    const float diameter = Reticle::kDefaultRingDiameterScreenShare * std::min(w, h);
    const int cx = w / 2, cy = h / 2, r = static_cast<int>(diameter * 0.5f - diameter * Reticle::kRingWidthShare * 0.5f);
    EXPECT_TRUE(IsWhite(PixelAt(image, cx, cy))) << "the dot";
    // Filled clockwise from the top: the top and the right of the ring are white, the bottom
    // left is still the dim track over the red wall.
    EXPECT_TRUE(IsWhite(PixelAt(image, cx, cy - r))) << "top";
    EXPECT_TRUE(IsWhite(PixelAt(image, cx + r, cy))) << "right";
    EXPECT_FALSE(IsWhite(PixelAt(image, cx - r, cy))) << "left";
    EXPECT_GT(PixelAt(image, cx - r, cy).g, 60) << "the track shows over the wall";
    // Its edges are smooth: across the filled side (white on the green bar, a few rows through
    // the centre) some edge pixels are partly covered.
    int partial = 0;
    for (int y = cy - 3; y <= cy + 3; ++y) {
        for (int x = cx + r / 2; x < cx + r + r / 2; ++x) {
            const int red = PixelAt(image, x, y).r;
            if (red > 40 && red < 215) ++partial;
        }
    }
    EXPECT_GE(partial, 4) << "the ring's edges are stair steps";
    // The filled right side of the ring ends at the ring's radius.
    const auto right = SpanInRow(image, cy, cx + r / 2, w, IsWhite);
    ASSERT_TRUE(right);
    EXPECT_NEAR(right->second - cx, diameter * 0.5f, 2.0f) << "the ring's size";
}

INSTANTIATE_TEST_SUITE_P(Sizes, MonoReticleTest,
                         ::testing::Values(ScreenSize{1280, 720}, ScreenSize{1920, 1080}, ScreenSize{720, 1280},
                                           ScreenSize{2400, 1080}),
                         [](const auto& info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

INSTANTIATE_TEST_SUITE_P(Sizes, StereoEyesTest,
                         ::testing::Values(ScreenSize{1280, 720}, ScreenSize{1920, 1080}, ScreenSize{720, 1280},
                                           ScreenSize{2400, 1080}),
                         [](const auto& info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

}  // namespace
}  // namespace vr360
