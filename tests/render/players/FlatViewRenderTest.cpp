// The players' projection against an independent one: the hand-held slideshow, drawn by the
// app's own GL renderer, shows the same flat view of an equirectangular picture as ffmpeg's
// v360 filter does (`v360=input=equirect:output=flat`, and `input=hequirect` for a 180°
// picture) for the same heading, pitch and field of view, within a mean block difference of 3
// in 255. The test picture has a coloured checkerboard of 15° cells over gradients that run
// across and down, so that a projection of another kind, a mirrored sphere, a turn the wrong
// way or another field of view moves whole cells and fails by far.

#include <cmath>
#include <fstream>
#include <string>

#include "core/AppObject.h"
#include "core/Constants.h"
#include "players/BasePlayerScene.h"
#include "scenes/SceneBuilders.h"
#include "service/ContentDto.h"
#include "support/PhotoPackage.h"
#include "support/RenderTestSupport.h"
#include "support/RunProcess.h"

namespace vr360::test {
namespace {

namespace fs = std::filesystem;

constexpr double kPi = 3.14159265358979323846;
// The player camera's vertical field of view (hand-held, on a screen wider than high).
constexpr double kVerticalFovDegrees = 60.0;
constexpr int kBlock = 16;
constexpr double kMaxMeanBlockDifference = 3.0;

// A picture `degreesAcross` wide (360: 2:1, 180: 1:1) whose cells are 15° of the sphere.
PixelImage TestPicture(int degreesAcross) {
    PixelImage image;
    image.height = 512;
    image.width = image.height * degreesAcross / 180;
    image.rgba.resize(static_cast<std::size_t>(image.width) * image.height * 4);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const double across = (x + 0.5) / image.width, down = (y + 0.5) / image.height;
            const int cellX = static_cast<int>(across * degreesAcross / 15.0), cellY = static_cast<int>(down * 180.0 / 15.0);
            const bool dark = (cellX + cellY) % 2 == 0;
            std::uint8_t* p = &image.rgba[(static_cast<std::size_t>(y) * image.width + x) * 4];
            p[0] = static_cast<std::uint8_t>(40 + 170 * across);
            p[1] = static_cast<std::uint8_t>(dark ? 40 + 60 * down : 150 + 90 * down);
            p[2] = static_cast<std::uint8_t>((cellX % 3) * 100);
            p[3] = 255;
        }
    }
    return image;
}

struct View {
    const char* name;
    int degreesAcross;  // the picture's: 360, or 180 (the front half)
    float headingDegrees, pitchDegrees;
};

void PrintTo(const View& v, std::ostream* os) { *os << v.name; }

class FlatViewRenderTest : public RenderTest, public ::testing::WithParamInterface<View> {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        RegisterAllScenes(E().Scenes());
    }

    // The hand-held slideshow of `picture`, the camera turned to the view, its bar hidden.
    PixelImage AppView(const View& v, const PixelImage& picture) {
        for (const std::string& key : {Constants::GOGGLES_MODE, Constants::GYRO_MODE, Constants::VR_MODE})
            E().GetSettings().SetInt(key, 0);
        auto content = std::make_shared<ContentDto>();
        content->SetContentID("78");
        content->SetStereoscopic("0");
        content->SetDimentionType(std::to_string(v.degreesAcross));
        AppObject::selectedContentDto() = content;
        PhotoPackage package(mDataDir.Path() / "Downlords" / "78" / "pkg");
        package.WriteBytes("p1.png", EncodePng(picture));
        package.Write("Slideshow.json", R"([{"img":[{"fileName":"p1.png","orderNumber":1}]}])");
        AppObject::movieURL() = package.Dir().string();
        LoadAndRun(Constants::SCENE_NAME_SLIDESHOW_PLAYER);
        auto* player = S().FindComponent<BasePlayerScene>();
        EXPECT_TRUE(player && RunUntil([player] { return player->FirstPhotoSettled() && !player->PhotoBusy(); }));
        RunFrames(10);
        if (SceneObject* bar = S().Find("BottomControl")) bar->SetActive(false);
        if (SceneObject* reticle = S().Find("GUIReticle")) reticle->SetActive(false);
        S().Find("Main Camera")->GetTransform().SetLocalEulerAngles({-v.pitchDegrees, v.headingDegrees, 0.0f});
        RunFrames(3);
        return Capture();
    }

    // ffmpeg's flat view of `picture` at the same size, heading, pitch and field of view.
    PixelImage FfmpegView(const View& v, const PixelImage& picture) {
        const fs::path in = mDataDir.Path() / "picture.png", out = mDataDir.Path() / "flat.rgb";
        EXPECT_TRUE(WritePngFile(in, picture));
        const double horizontalFov =
            2.0 * std::atan(std::tan(kVerticalFovDegrees * kPi / 360.0) * kWidth / kHeight) * 180.0 / kPi;
        const std::string filter = std::string("v360=input=") + (v.degreesAcross == 180 ? "hequirect" : "equirect") +
                                   ":output=flat:w=" + std::to_string(kWidth) + ":h=" + std::to_string(kHeight) +
                                   ":h_fov=" + std::to_string(horizontalFov) + ":v_fov=" + std::to_string(kVerticalFovDegrees) +
                                   ":yaw=" + std::to_string(v.headingDegrees) + ":pitch=" + std::to_string(v.pitchDegrees);
        const ProcessResult made = RunProcess("/usr/bin/ffmpeg", {"-hide_banner", "-loglevel", "error", "-y", "-i", in.string(), "-vf",
                                                                  filter, "-f", "rawvideo", "-pix_fmt", "rgba", out.string()});
        EXPECT_EQ(made.exitCode, 0) << made.output;
        PixelImage image;
        image.width = kWidth;
        image.height = kHeight;
        std::ifstream file(out, std::ios::binary);
        image.rgba.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        EXPECT_EQ(image.rgba.size(), static_cast<std::size_t>(kWidth) * kHeight * 4);
        image.rgba.resize(static_cast<std::size_t>(kWidth) * kHeight * 4);
        return image;
    }
};

// The mean over kBlock-pixel blocks and the three colours of how far the two images' block
// averages lie apart.
double MeanBlockDifference(const PixelImage& a, const PixelImage& b) {
    double total = 0.0;
    int blocks = 0;
    for (int by = 0; by + kBlock <= a.height; by += kBlock) {
        for (int bx = 0; bx + kBlock <= a.width; bx += kBlock) {
            for (int c = 0; c < 3; ++c) {
                double sumA = 0.0, sumB = 0.0;
                for (int y = by; y < by + kBlock; ++y)
                    for (int x = bx; x < bx + kBlock; ++x) {
                        const std::size_t at = (static_cast<std::size_t>(y) * a.width + x) * 4 + c;
                        sumA += a.rgba[at];
                        sumB += b.rgba[at];
                    }
                total += std::abs(sumA - sumB) / (kBlock * kBlock);
                ++blocks;
            }
        }
    }
    return blocks ? total / blocks : 255.0;
}

TEST_P(FlatViewRenderTest, TheFlatViewMatchesFfmpegsV360) {
    const View& v = GetParam();
    const PixelImage picture = TestPicture(v.degreesAcross);
    const PixelImage app = AppView(v, picture);
    const PixelImage reference = FfmpegView(v, picture);
    KeepScreenshot(app, std::string("flat-view-app-") + v.name);
    KeepScreenshot(reference, std::string("flat-view-v360-") + v.name);
    EXPECT_LE(MeanBlockDifference(app, reference), kMaxMeanBlockDifference);
}

const View kViews[] = {
    {"Ahead", 360, 0.0f, 0.0f},
    {"RightAndUp", 360, 40.0f, 20.0f},
    {"BehindLeftAndDown", 360, -130.0f, -35.0f},
    {"Half180Ahead", 180, 0.0f, 0.0f},
    {"Half180LeftAndUp", 180, -30.0f, 15.0f},
};
INSTANTIATE_TEST_SUITE_P(Views, FlatViewRenderTest, ::testing::ValuesIn(kViews),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vr360::test
