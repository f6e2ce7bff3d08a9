// The photo sphere seen from its centre: an equirectangular image whose colour encodes the
// direction of each pixel must show, at the screen's centre, the direction the camera faces.

#include <cmath>

#include <glm/gtc/constants.hpp>

#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"
#include "engine/scene/EulerAngles.h"
#include "support/RenderTestSupport.h"

namespace vr360::test {
namespace {

// Each pixel's colour is its direction from the sphere's centre, mapped from [-1, 1] to
// [0, 255]: u = 0.5 at heading 0 (+z), u growing to the right, the top row straight up.
PixelImage DirectionImage(int width, int height) {
    PixelImage image;
    image.width = width;
    image.height = height;
    image.rgba.resize(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        const float elevation = (0.5f - (y + 0.5f) / height) * glm::pi<float>();
        for (int x = 0; x < width; ++x) {
            const float heading = ((x + 0.5f) / width - 0.5f) * glm::two_pi<float>();
            const glm::vec3 d(std::cos(elevation) * std::sin(heading), std::sin(elevation),
                              std::cos(elevation) * std::cos(heading));
            std::uint8_t* p = &image.rgba[(static_cast<std::size_t>(y) * width + x) * 4];
            for (int c = 0; c < 3; ++c) p[c] = static_cast<std::uint8_t>(std::lround((d[c] * 0.5f + 0.5f) * 255.0f));
            p[3] = 255;
        }
    }
    return image;
}

class PhotoSphereTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        // Decoded from real PNG bytes, as photos are.
        const std::vector<std::uint8_t> png = EncodePng(DirectionImage(1024, 512));
        auto texture = Texture::Create(2, 2);
        ASSERT_TRUE(texture->LoadImage(png));
        ASSERT_EQ(texture->Width(), 1024);
        auto material = Material::Create("Unlit/Texture");
        material->SetMainTexture(texture);
        SceneObject* sphere = S().CreateObject("Sphere");
        sphere->GetTransform().SetLocalScale(glm::vec3(10.0f));
        sphere->AddComponent<MeshRenderer>(Mesh::CreateSphere(), material);
        mCamera = S().CreateObject("Camera");
        mCamera->AddComponent<Camera>();
        RunFrames(1);
    }
    SceneObject* mCamera = nullptr;
};

TEST_F(PhotoSphereTest, ScreenCentreShowsTheDirectionTheCameraFaces) {
    for (float pitch : {-45.0f, 0.0f, 45.0f}) {
        for (float heading : {0.0f, 90.0f, 180.0f, 270.0f}) {
            mCamera->GetTransform().SetEulerAngles({pitch, heading, 0.0f});
            const glm::vec3 forward = mCamera->GetTransform().Forward();
            const PixelImage frame = Capture();
            const glm::ivec3 got = PixelAt(frame, kWidth / 2, kHeight / 2);
            const glm::vec3 want = (forward * 0.5f + 0.5f) * 255.0f;
            for (int c = 0; c < 3; ++c) {
                EXPECT_NEAR(got[c], want[c], 8.0f) << "pitch " << pitch << " heading " << heading << " channel " << c;
            }
            if (pitch == 0.0f && heading == 0.0f) KeepScreenshot(frame, "sphere-heading0");
            if (pitch == 45.0f && heading == 90.0f) KeepScreenshot(frame, "sphere-pitch45-heading90");
        }
    }
}

TEST_F(PhotoSphereTest, ViewIsNotMirroredAndTopIsUp) {
    // Looking along +z: a point to the right on the screen lies at a larger heading (towards
    // +x, red grows), a point above lies higher (green grows).
    mCamera->GetTransform().SetEulerAngles({0.0f, 0.0f, 0.0f});
    const PixelImage frame = Capture();
    const glm::ivec3 centre = PixelAt(frame, kWidth / 2, kHeight / 2);
    EXPECT_GT(PixelAt(frame, kWidth * 3 / 4, kHeight / 2).r, centre.r + 20);
    EXPECT_LT(PixelAt(frame, kWidth / 4, kHeight / 2).r, centre.r - 20);
    EXPECT_GT(PixelAt(frame, kWidth / 2, kHeight / 4).g, centre.g + 20);  // rows count from the top
}

TEST(PhotoSphereMesh, HasEnoughSegmentsAndSurroundsTheCentre) {
    auto sphere = Mesh::CreateSphere();
    int equator = 0;
    for (const Vertex& v : sphere->vertices) {
        EXPECT_NEAR(glm::length(v.position), 1.0f, 1e-4f);
        if (std::abs(v.position.y) < 1e-4f) ++equator;
    }
    EXPECT_GE(equator, 65);  // at least 64 segments around (the seam is doubled)
}

}  // namespace
}  // namespace vr360::test
