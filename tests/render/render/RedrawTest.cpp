// Frames in an interactive window: a frame that would look like the one on the screen is not
// drawn, and every kind of change (UI, the 3D scene, textures, the camera, input, a screenshot,
// a request) draws the next frame. Also that a static UI costs one upload and few draw calls,
// and that the glyph atlas sends only its new rows.

#include <functional>
#include <string>

#include "engine/render/Camera.h"
#include "engine/render/FrameSignature.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"
#include "engine/text/Font.h"
#include "engine/ui/Ui.h"
#include "engine/ui/UiBatch.h"
#include "engine/ui/UiSystem.h"
#include "support/RenderTestSupport.h"
#include "support/TempDir.h"

namespace vr360::test {
namespace {

class RedrawTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        SceneObject* cameraObject = S().CreateObject("Camera");
        mCamera = cameraObject->AddComponent<Camera>();
        cameraObject->GetTransform().SetPosition(glm::vec3(0.0f, 0.0f, -3.0f));
        SceneObject* cube = S().CreateObject("Cube");
        mMaterial = Material::Create("Unlit/Color");
        mCube = cube->AddComponent<MeshRenderer>(Mesh::CreateBox(), mMaterial);
        mCanvas = S().CreateObject("Canvas");
        mCanvas->AddComponent<Canvas>();
        mPanel = Rect("Panel", {20, 20}, {120, 60});
        mImage = mPanel->AddComponent<Image>();
        mImage->color = glm::vec4(0.2f, 0.4f, 0.8f, 1.0f);
        mSprite = MakeSprite(Texture::Create(4, 4));
        mImage->sprite = mSprite;
        mText = Rect("Label", {20, 120}, {200, 40})->AddComponent<Text>();
        mText->text = "Hello";
        mText->fontSize = 20;
        G().SetSkipUnchangedFrames(true);
        Settle();
    }
    SceneObject* Rect(const std::string& name, glm::vec2 at, glm::vec2 size) {
        SceneObject* o = S().CreateObject(name, mCanvas);
        auto* rt = o->AddComponent<RectTransform>();
        rt->anchorMin = rt->anchorMax = rt->pivot = glm::vec2(0.0f);
        rt->anchoredPosition = at;
        rt->sizeDelta = size;
        return o;
    }
    // Runs frames until one is not drawn (the window's own first events pass).
    void Settle() {
        for (int i = 0; i < 10 && (i == 0 || G().LastFrameDrawn()); ++i) RunFrames(1);
        ASSERT_FALSE(G().LastFrameDrawn()) << "a still scene kept being drawn";
    }
    // Frames drawn while running `frames` frames.
    std::uint64_t DrawnOver(int frames) {
        const std::uint64_t before = G().FramesDrawn();
        RunFrames(frames);
        return G().FramesDrawn() - before;
    }
    Camera* mCamera = nullptr;
    MaterialPtr mMaterial;
    MeshRenderer* mCube = nullptr;
    SceneObject* mCanvas = nullptr;
    SceneObject* mPanel = nullptr;
    Image* mImage = nullptr;
    SpritePtr mSprite;
    Text* mText = nullptr;
    TempDir mDir;
};

TEST_F(RedrawTest, AStillScreenIsNotDrawnAgain) {
    EXPECT_EQ(DrawnOver(30), 0u);
    // Without skipping, every frame is drawn (scripted and offscreen runs).
    G().SetSkipUnchangedFrames(false);
    EXPECT_EQ(DrawnOver(5), 5u);
}

TEST_F(RedrawTest, EachChangeDrawsTheNextFrameOnceThenStops) {
    const std::uint8_t red[4] = {255, 0, 0, 255};
    struct Case {
        const char* name;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"text", [&] { mText->text = "Hello!"; }},
        {"text colour", [&] { mText->color.a = 0.5f; }},
        {"image colour", [&] { mImage->color = glm::vec4(1.0f, 0.0f, 0.0f, 1.0f); }},
        {"image moved", [&] { mPanel->GetComponent<RectTransform>()->anchoredPosition.x += 3.0f; }},
        {"image hidden", [&] { mPanel->SetActive(false); }},
        {"image shown", [&] { mPanel->SetActive(true); }},
        {"sprite pixels", [&] { mSprite->texture->UpdateRegion(1, 1, 1, 1, red); }},
        {"cube colour", [&] { mMaterial->SetColor(glm::vec4(0.0f, 1.0f, 0.0f, 1.0f)); }},
        {"cube moved", [&] { mCube->GetTransform().SetPosition(glm::vec3(0.2f, 0.0f, 0.0f)); }},
        {"cube mesh", [&] { mCube->GetMesh()->MarkChanged(); }},
        {"camera turned", [&] { mCamera->GetTransform().SetPosition(glm::vec3(0.0f, 0.1f, -3.0f)); }},
        {"camera colour", [&] { mCamera->backgroundColor = glm::vec4(0.1f, 0.1f, 0.1f, 1.0f); }},
        {"window resized", [&] { W().SetSize(kWidth + 16, kHeight); }},
        {"redraw asked", [&] { G().RequestRedraw(); }},
        {"screenshot", [&] { G().RequestScreenshot(mDir.Path() / "shot.png"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        RunFrames(1);
        EXPECT_TRUE(G().LastFrameDrawn());
        // A resize also brings window events; a couple of frames let them pass.
        RunFrames(2);
        EXPECT_EQ(DrawnOver(5), 0u);
    }
    W().SetSize(kWidth, kHeight);
}

TEST_F(RedrawTest, ALayerThatCannotSayWhatItDrawsIsDrawnEveryFrame) {
    int drawn = 0;
    const int id = G().AddOverlay([&drawn] { ++drawn; });
    EXPECT_EQ(DrawnOver(4), 4u);
    EXPECT_EQ(drawn, 4);
    G().RemoveOverlay(id);
    RunFrames(1);
    EXPECT_EQ(DrawnOver(4), 0u);
    // One that describes itself is drawn again only when its account changes.
    float level = 0.0f;
    G().AddOverlay([] {}, [&level](FrameSignature& s) { s.Add(level); });
    RunFrames(1);
    EXPECT_EQ(DrawnOver(3), 0u);
    level = 1.0f;
    EXPECT_EQ(DrawnOver(3), 1u);
}

TEST_F(RedrawTest, AStaticUiIsUploadedOnceAndDrawnInFewCalls) {
    // Ten plates on one texture and a label: one run for the plates, one for the text.
    for (int i = 0; i < 10; ++i) Rect("Plate" + std::to_string(i), {10.0f + i * 20.0f, 200}, {16, 16})->AddComponent<Image>()->sprite = mSprite;
    mPanel->SetActive(false);
    UiBatch batch;
    for (int frame = 0; frame < 5; ++frame) {
        UiSystem::BuildCanvases(S(), batch);
        UiSystem::DrawBatch(batch);
    }
    EXPECT_EQ(batch.Uploads(), 1u);
    EXPECT_EQ(batch.RunCount(), 2u);
    EXPECT_EQ(batch.DrawCalls(), 10u);
    // Invisible graphics take no room: a transparent one, one off the screen, an empty one.
    const std::size_t runs = batch.RunCount();
    Rect("Clear", {0, 0}, {50, 50})->AddComponent<Image>()->color.a = 0.0f;
    Rect("Away", {kWidth + 10.0f, 0}, {50, 50})->AddComponent<Image>();
    Rect("Empty", {5, 5}, {0, 40})->AddComponent<Image>();
    UiSystem::BuildCanvases(S(), batch);
    EXPECT_EQ(batch.RunCount(), runs);
    // A change goes up once.
    mText->text = "Changed";
    for (int frame = 0; frame < 3; ++frame) {
        UiSystem::BuildCanvases(S(), batch);
        UiSystem::DrawBatch(batch);
    }
    EXPECT_EQ(batch.Uploads(), 2u);
}

TEST_F(RedrawTest, TheGlyphAtlasSendsOnlyItsNewRows) {
    const TexturePtr& atlas = Font::Default()->Atlas();
    RunFrames(1);
    const std::uint64_t full = atlas->FullUploads(), partial = atlas->PartialUploads();
    EXPECT_GE(full, 1u);
    // New glyphs (a size not drawn before) go up as a band of rows.
    mText->fontSize = 37;
    mText->text = "Qwerty 37";
    RunFrames(1);
    EXPECT_EQ(atlas->FullUploads(), full);
    EXPECT_EQ(atlas->PartialUploads(), partial + 1);
}

}  // namespace
}  // namespace vr360::test
