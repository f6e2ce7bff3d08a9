// The shader warm-up in the frame that builds a scene: the frame looks as it would without it,
// and what the scene shows later (an object activated, a template instantiated) links no
// program and uploads no mesh in the frames that show it; in stereo, the eyes' target is
// warmed up too.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "engine/render/Camera.h"
#include "engine/render/GlProgram.h"
#include "engine/render/GpuContext.h"
#include "core/AppObject.h"
#include "engine/render/Renderer.h"
#include "engine/xr/StereoRenderer.h"
#include "engine/xr/XrDisplay.h"
#include "support/RenderTestSupport.h"
#include "vr/VrModeControllerCustom.h"

namespace vr360::test {
namespace {

TexturePtr Solid(glm::u8vec4 rgba, bool mipmaps) {
    PixelImage image;
    image.width = image.height = 4;
    for (int i = 0; i < 16; ++i) image.rgba.insert(image.rgba.end(), {rgba.r, rgba.g, rgba.b, rgba.a});
    TexturePtr texture = Texture::Create(4, 4);
    texture->SetUseMipmaps(mipmaps);
    texture->SetImage(std::move(image));
    return texture;
}

MaterialPtr Look(const char* shader, TexturePtr texture, glm::vec4 colour = glm::vec4(1.0f)) {
    MaterialPtr material = Material::Create(shader);
    if (texture) material->SetMainTexture(std::move(texture));
    material->SetColor(colour);
    return material;
}

SceneObject* Quad(Scene& scene, const char* name, SceneObject* parent, glm::vec3 at, MaterialPtr material) {
    SceneObject* object = scene.CreateObject(name, parent);
    object->GetTransform().SetLocalPosition(at);
    object->AddComponent<MeshRenderer>(Mesh::CreateQuad(0.6f, 0.6f), std::move(material));
    return object;
}

// A camera over a blue background and one red card in the middle; an inactive object and a
// template with looks of their own (a blended picture, a see-through colour, a hotspot
// without a texture), as a list scene's alerts and cards are.
void BuildWarmUpScene(Scene& scene) {
    SceneObject* cameraObject = scene.CreateObject("Camera");
    auto* camera = cameraObject->AddComponent<Camera>();
    camera->clearFlags = CameraClearFlags::SolidColor;
    camera->backgroundColor = glm::vec4(0.0f, 0.0f, 1.0f, 1.0f);
    Quad(scene, "Visible", nullptr, {0.0f, 0.0f, 3.0f}, Look("Unlit/Texture", Solid({255, 0, 0, 255}, true)));
    Quad(scene, "Hidden", nullptr, {-0.5f, 0.0f, 3.0f}, Look("Unlit/Transparent", Solid({0, 255, 0, 128}, false)))
        ->SetActive(false);
    SceneObject* card = scene.CreateTemplate("Card");
    Quad(scene, "Tint", card, {0.5f, 0.3f, 3.0f}, Look("Unlit/Color", nullptr, {1.0f, 1.0f, 0.0f, 0.5f}));
    Quad(scene, "Spot", card, {0.5f, -0.3f, 3.0f}, Look("Unlit/Hotspot", nullptr));
}

std::optional<PixelImage> ReadShot(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return DecodeImage(bytes, 4096);
}

class ShaderWarmUpTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        E().Scenes().Register("WarmUp", BuildWarmUpScene);
    }
    // The frame that builds the scene, as it was put on the screen.
    PixelImage LoadFrame(const std::string& shotName) {
        const std::filesystem::path file = mDataDir.Path() / (shotName + ".png");
        bool written = false;
        G().RequestScreenshot(file, [&](bool ok) { written = ok; });
        LoadAndRun("WarmUp");
        EXPECT_TRUE(written);
        std::optional<PixelImage> image = ReadShot(file);
        EXPECT_TRUE(image);
        return image ? *image : PixelImage{};
    }
    // A new context generation: every program links again, as in a new process.
    void StartANewContext() {
        const int maxSide = GpuContext::MaxTextureSize();
        GpuContext::End();
        GpuContext::Begin(maxSide);
        MakeGraphics();
    }
    // The scene's card template, after checking that every mesh under it is on the GPU already.
    const SceneObject* CardWithItsMeshesUploaded() {
        const SceneObject* card = nullptr;
        for (const auto& t : S().Templates()) {
            if (t->GetName() == "Card") card = t.get();
        }
        if (!card) return nullptr;
        for (MeshRenderer* r : card->GetComponentsInChildren<MeshRenderer>(true)) {
            EXPECT_TRUE(r->GetMesh()->IsOnGpu()) << r->GetSceneObject()->GetName() << "'s mesh waits for its first draw";
        }
        return card;
    }
};

TEST_F(ShaderWarmUpTest, TheFrameThatBuildsASceneLooksAsItWouldWithoutTheWarmUp) {
    G().SetWarmUpScenes(false);
    const PixelImage plain = LoadFrame("plain");
    G().SetWarmUpScenes(true);
    const PixelImage warmed = LoadFrame("warmed");
    EXPECT_EQ(G().WarmedLoad(), E().Scenes().LoadCount());
    ASSERT_EQ(warmed.width, plain.width);
    ASSERT_EQ(warmed.height, plain.height);
    EXPECT_TRUE(warmed.rgba == plain.rgba) << "the warm-up's draws show in the frame";
    // The scene itself is there: the card in the middle, the background in the corners.
    EXPECT_EQ(PixelAt(warmed, kWidth / 2, kHeight / 2), glm::ivec3(255, 0, 0));
    EXPECT_EQ(PixelAt(warmed, 0, kHeight - 1), glm::ivec3(0, 0, 255));
}

TEST_F(ShaderWarmUpTest, WhatTheSceneShowsLaterLinksAndUploadsNothingInTheFramesThatShowIt) {
    StartANewContext();
    const std::uint64_t before = GlProgramsLinked();
    LoadAndRun("WarmUp");
    const std::uint64_t afterLoad = GlProgramsLinked();
    // The card's four looks, each with its own shader, linked in the frame that built the scene.
    EXPECT_GE(afterLoad - before, 4u);
    const SceneObject* card = CardWithItsMeshesUploaded();
    ASSERT_NE(card, nullptr);

    S().Find("Hidden", true)->SetActive(true);
    S().Instantiate(*card);
    RunFrames(3);
    EXPECT_TRUE(G().LastFrameDrawn());
    EXPECT_EQ(GlProgramsLinked(), afterLoad) << "a program linked in a frame that shows the scene";
    const PixelImage image = Capture();
    EXPECT_NE(PixelAt(image, kWidth / 2, kHeight / 2), glm::ivec3(0, 0, 255));
}

// Starts the stereo display as a scene of the head-mounted mode does.
class StereoStarter : public Behaviour {
    VR360_CLONEABLE(StereoStarter)
public:
    VrModeControllerCustom mVrModeController;
    void Start() override { StartTask("StartXR", mVrModeController.StartXR()); }
};

// The eyes' target has framebuffer formats of its own, so the stereo renderer warms the scene up
// there as well: with the back buffer's warm-up off, the frame that builds the scene in stereo
// still links every program of the scene (those of an inactive object and of a template too)
// and uploads their meshes, and the frames that show them later link nothing.
TEST_F(ShaderWarmUpTest, InStereoTheEyesTargetIsWarmedUpInTheFrameThatBuildsTheScene) {
    StartANewContext();
    auto stereo = std::make_unique<StereoRenderer>(G());
    AppObject::isVRMode() = true;
    S().CreateObject("SceneScript")->AddComponent<StereoStarter>();
    RunFrames(4);
    ASSERT_TRUE(XrDisplay::Current().IsStereoRunning());
    G().SetWarmUpScenes(false);

    const std::uint64_t before = GlProgramsLinked();
    LoadAndRun("WarmUp");
    ASSERT_TRUE(XrDisplay::Current().IsStereoRunning());
    const std::uint64_t afterLoad = GlProgramsLinked();
    EXPECT_NE(G().WarmedLoad(), E().Scenes().LoadCount()) << "the back buffer was warmed up";
    EXPECT_GE(afterLoad - before, 4u) << "the hidden object's and the card's programs were not linked";
    const SceneObject* card = CardWithItsMeshesUploaded();
    ASSERT_NE(card, nullptr);

    S().Find("Hidden", true)->SetActive(true);
    S().Instantiate(*card);
    RunFrames(3);
    EXPECT_EQ(GlProgramsLinked(), afterLoad) << "a program linked in a stereo frame that shows the scene";

    stereo.reset();
}

}  // namespace
}  // namespace vr360::test
