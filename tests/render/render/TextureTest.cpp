// Textures: photos larger than the GPU allows are shown scaled down, bad bytes change nothing,
// mipmap levels made beforehand are the ones drawn, and textures go with the scenes that used them.

#include <glm/gtc/type_precision.hpp>
#include <turbojpeg.h>

#include "engine/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/GpuContext.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"
#include "support/PhotoPackage.h"
#include "support/RenderTestSupport.h"

namespace vr360::test {
namespace {

// A grey JPEG, dark in its left half and light in its right half.
std::vector<std::uint8_t> HalvesJpeg(int width, int height) {
    std::vector<std::uint8_t> gray(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        std::fill_n(gray.begin() + static_cast<std::ptrdiff_t>(y) * width, width / 2, 30);
        std::fill_n(gray.begin() + static_cast<std::ptrdiff_t>(y) * width + width / 2, width - width / 2, 220);
    }
    tjhandle handle = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long size = 0;
    EXPECT_EQ(tjCompress2(handle, gray.data(), width, 0, height, TJPF_GRAY, &out, &size, TJSAMP_GRAY, 80, 0), 0);
    std::vector<std::uint8_t> bytes(out, out + size);
    tjFree(out);
    tjDestroy(handle);
    return bytes;
}

class TextureTest : public RenderTest {
protected:
    // A quad filling the view of a camera at the origin.
    void ShowOnQuad(const TexturePtr& texture) {
        auto material = Material::Create("Unlit/Texture");
        material->SetMainTexture(texture);
        SceneObject* quad = S().CreateObject("Quad");
        quad->GetTransform().SetPosition({0, 0, 1});
        quad->AddComponent<MeshRenderer>(Mesh::CreateQuad(4.0f, 3.0f), material);
        S().CreateObject("Camera")->AddComponent<Camera>();
        RunFrames(1);
    }
};

TEST_F(TextureTest, AHugePhotoIsScaledDownToFitAndShown) {
    const std::vector<std::uint8_t> jpeg = HalvesJpeg(16384, 8192);
    auto texture = Texture::Create(1024, 512);
    ASSERT_TRUE(texture->LoadImage(jpeg));
    const int limit = GpuContext::MaxTextureSize();
    EXPECT_LE(texture->Width(), limit);
    EXPECT_GE(texture->Width(), limit / 2);
    EXPECT_EQ(texture->Width(), 2 * texture->Height());

    ShowOnQuad(texture);
    const PixelImage frame = Capture();
    EXPECT_NEAR(PixelAt(frame, kWidth / 4, kHeight / 2).g, 30, 6);
    EXPECT_NEAR(PixelAt(frame, kWidth * 3 / 4, kHeight / 2).g, 220, 6);
}

TEST_F(TextureTest, ALowerLimitScalesPngsToo) {
    GpuContext::OverrideMaxTextureSize(64);
    PixelImage image;
    image.width = 256;
    image.height = 128;
    image.rgba.assign(256 * 128 * 4, 255);
    auto texture = Texture::Create(8, 8);
    const bool loaded = texture->LoadImage(EncodePng(image));
    GpuContext::OverrideMaxTextureSize(0);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(texture->Width(), 64);
    EXPECT_EQ(texture->Height(), 32);
}

TEST_F(TextureTest, UndecodableBytesLeaveTheTextureAsItWas) {
    PixelImage image;
    image.width = 8;
    image.height = 4;
    image.rgba.assign(8 * 4 * 4, 0);
    for (std::size_t i = 0; i < image.rgba.size(); i += 4) image.rgba[i] = image.rgba[i + 3] = 255;  // red
    auto texture = Texture::Create(2, 2);
    ASSERT_TRUE(texture->LoadImage(EncodePng(image)));

    std::vector<std::uint8_t> truncated = HalvesJpeg(64, 32);
    truncated.resize(20);
    for (const std::vector<std::uint8_t>& bad : {std::vector<std::uint8_t>{}, std::vector<std::uint8_t>{1, 2, 3, 4},
                                                 truncated}) {
        Log::ClearHistory();
        EXPECT_FALSE(texture->LoadImage(bad));
        EXPECT_TRUE(Log::Contains("Texture.LoadImage"));
        EXPECT_EQ(texture->Width(), 8);
        EXPECT_EQ(texture->Height(), 4);
    }
    ShowOnQuad(texture);
    EXPECT_GT(PixelAt(Capture(), kWidth / 2, kHeight / 2).r, 240);
}

// The levels made beforehand are the ones drawn: a red picture whose smaller levels are green
// shows red at its size and green far away (a GPU-made mipmap would be red throughout).
TEST_F(TextureTest, ReadyMadeMipmapLevelsAreTheOnesDrawnSmall) {
    std::vector<PixelImage> levels = HalvedLevels(SolidImage(256, 128, {0, 200, 0}));
    ASSERT_EQ(levels.size(), 8u);  // 128×64 down to 1×1
    auto texture = Texture::FromMipmaps(SolidImage(256, 128, {220, 0, 0}), std::move(levels));
    ShowOnQuad(texture);
    EXPECT_GT(PixelAt(Capture(), kWidth / 2, kHeight / 2).r, 200);
    EXPECT_EQ(texture->FullUploads(), 1u);

    // The same quad so far away that it covers a few pixels.
    S().Find("Quad")->GetTransform().SetPosition({0, 0, 60});
    RunFrames(1);
    const glm::ivec3 far = PixelAt(Capture(), kWidth / 2, kHeight / 2);
    EXPECT_GT(far.g, 150) << far.r << " " << far.g << " " << far.b;
    EXPECT_LT(far.r, 60);
}

// A texture whose storage was made for its levels takes a new picture of another size.
TEST_F(TextureTest, AMipmappedTextureTakesANewPictureOfAnotherSize) {
    auto texture = Texture::FromMipmaps(SolidImage(64, 32, {220, 0, 0}), HalvedLevels(SolidImage(64, 32, {220, 0, 0})));
    ShowOnQuad(texture);
    ASSERT_GT(PixelAt(Capture(), kWidth / 2, kHeight / 2).r, 200);
    texture->SetImage(SolidImage(100, 30, {0, 0, 210}));
    RunFrames(1);
    const glm::ivec3 now = PixelAt(Capture(), kWidth / 2, kHeight / 2);
    EXPECT_GT(now.b, 190) << now.r << " " << now.g << " " << now.b;
    EXPECT_EQ(texture->Width(), 100);
}

TEST_F(TextureTest, MemoryStaysFlatOverManySceneLoads) {
    PixelImage photo;
    photo.width = 512;
    photo.height = 256;
    photo.rgba.assign(512 * 256 * 4, 128);
    const std::vector<std::uint8_t> png = EncodePng(photo);
    E().Scenes().Register("Photo", [&png](Scene& scene) {
        auto texture = Texture::Create(2, 2);
        texture->LoadImage(png);
        auto material = Material::Create("Unlit/Texture");
        material->SetMainTexture(texture);
        SceneObject* sphere = scene.CreateObject("Sphere");
        sphere->AddComponent<MeshRenderer>(Mesh::CreateSphere(), material);
        scene.CreateObject("Camera")->AddComponent<Camera>();
    });
    E().Scenes().Register("Empty", [](Scene& scene) { scene.CreateObject("Camera")->AddComponent<Camera>(); });

    LoadAndRun("Empty");
    const std::size_t count = Texture::LiveCount();
    const std::size_t bytes = Texture::LiveBytes();
    for (int cycle = 0; cycle < 50; ++cycle) {
        LoadAndRun("Photo");
        RunFrames(1);  // drawn: the pixels are on the GPU now
        ASSERT_GT(Texture::LiveGpuBytes(), 512u * 256u * 4u);
        LoadAndRun("Empty");
        RunFrames(1);
        ASSERT_EQ(Texture::LiveCount(), count) << "cycle " << cycle;
        ASSERT_EQ(Texture::LiveBytes(), bytes) << "cycle " << cycle;
    }
}

}  // namespace
}  // namespace vr360::test
