// The offscreen window through resizes: drawing and capture cover the whole new size, growing,
// shrinking and turning to portrait, and what the scene made before a resize still draws after.

#include "engine/render/Camera.h"
#include "engine/render/Mesh.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "engine/render/Screen.h"
#include "support/RenderTestSupport.h"

namespace vr360::test {
namespace {

class WindowResizeTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        SceneObject* cameraObject = S().CreateObject("Camera");
        auto* camera = cameraObject->AddComponent<Camera>();
        camera->clearFlags = CameraClearFlags::SolidColor;
        camera->backgroundColor = glm::vec4(0.0f, 0.0f, 1.0f, 1.0f);
        // A red box straight ahead, made (with its GL buffers) at the first size.
        SceneObject* box = S().CreateObject("Box");
        box->GetTransform().SetPosition({0, 0, 5});
        MaterialPtr material = Material::Create("Unlit/Color");
        material->SetColor(Color(1.0f, 0.0f, 0.0f, 1.0f));
        box->AddComponent<MeshRenderer>(Mesh::CreateBox(), material);
        RunFrames(1);
    }
    void TearDown() override {
        W().SetSize(kWidth, kHeight);
        RenderTest::TearDown();
    }
};

TEST_F(WindowResizeTest, DrawingFillsTheWholeWindowAfterEachResize) {
    struct Size {
        int width, height;
    };
    for (const Size size : {Size{1280, 720}, Size{200, 150}, Size{720, 1280}, Size{kWidth, kHeight}}) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        W().SetSize(size.width, size.height);
        RunFrames(1);
        EXPECT_EQ(W().DrawableSize(), glm::ivec2(size.width, size.height));
        EXPECT_EQ(Screen::Width(), size.width);
        EXPECT_EQ(Screen::Height(), size.height);
        const PixelImage image = Capture();
        ASSERT_EQ(image.width, size.width);
        ASSERT_EQ(image.height, size.height);
        // Every corner shows the camera's background, the far ones included.
        const int right = size.width - 1, bottom = size.height - 1;
        for (const glm::ivec2 corner : {glm::ivec2(0, 0), glm::ivec2(right, 0), glm::ivec2(0, bottom),
                                        glm::ivec2(right, bottom)}) {
            EXPECT_EQ(PixelAt(image, corner.x, corner.y), glm::ivec3(0, 0, 255)) << corner.x << "," << corner.y;
        }
        // The box made before the resize is drawn at the centre of the new picture.
        EXPECT_EQ(PixelAt(image, size.width / 2, size.height / 2), glm::ivec3(255, 0, 0));
    }
}

}  // namespace
}  // namespace vr360::test
