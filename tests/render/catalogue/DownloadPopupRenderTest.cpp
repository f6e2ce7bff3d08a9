// The content list's download popup on the offscreen GL window while a package streams from a
// slow loopback server: its bar is a fill of the 3D scene, so a fuller bar shows in the picture,
// and in the stereo mode in each eye's half. The pictures are kept as screenshots.

#include <chrono>
#include <cstdlib>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "catalogue/ContentListScene.h"
#include "core/AppObject.h"
#include "core/Constants.h"
#include "engine/scene/EulerAngles.h"
#include "engine/scene/TextHolder.h"
#include "engine/storage/Reachability.h"
#include "engine/xr/HeadTracking.h"
#include "engine/xr/StereoRenderer.h"
#include "engine/xr/XrDisplay.h"
#include "scenes/SceneBuilders.h"
#include "service/CatalogueManager.h"
#include "support/RenderTestSupport.h"
#include "support/ServerProcess.h"
#include "support/SlowBodyServer.h"

namespace vr360::test {
namespace {

struct Mode {
    bool stereo;
};
void PrintTo(const Mode& m, std::ostream* os) { *os << (m.stereo ? "stereo" : "hand-held"); }

// The bar's colour (the list's accent), within what blending and the lens leave of it.
bool IsBarColour(const std::uint8_t* p) { return p[0] < 90 && p[1] > 100 && p[1] < 180 && p[2] > 190; }

int BarPixels(const PixelImage& image, int fromX, int toX) {
    int count = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = fromX; x < toX; ++x) count += IsBarColour(image.Pixel(x, y));
    return count;
}

class DownloadPopupRenderTest : public RenderTest, public ::testing::WithParamInterface<Mode> {
protected:
    void TearDown() override {
        stereo.reset();
        W().SetSize(kWidth, kHeight);
        RenderTest::TearDown();
        server.Stop();
    }
    std::string Percentage() {
        SceneObject* text = S().Find("DownloadPopup/Percentage", true);
        return text ? text->GetComponent<TextHolder>()->GetText() : "";
    }
    std::unique_ptr<StereoRenderer> stereo;
    TempDir catalogueDir;
    ServerProcess server;
    SlowBodyServer slow;  // a body of 32 MB that trickles
};

TEST_P(DownloadPopupRenderTest, TheBarFillsInTheViewAndInEachEye) {
    const bool stereoMode = GetParam().stereo;
    W().SetSize(1280, 720);
    if (stereoMode) stereo = std::make_unique<StereoRenderer>(G());
    RegisterAllScenes(E().Scenes());
    CatalogueManager::SetDelivery(E().Poster());
    E().GetReachability().Force(NetworkReachability::ReachableViaLocalAreaNetwork);
    E().Scenes().Register("TestStart", BuildBareScene);
    LoadAndRun("TestStart");
    AppObject::isGoggles() = stereoMode;
    AppObject::isGyroFlg() = stereoMode;
    AppObject::isVRMode() = stereoMode;

    const nlohmann::json content = {{"content_id", "c1"}, {"channel_id", "7"}, {"title", "Lisbon by tram at dawn"},
                                    {"summary", "A ride"}, {"play_type", "video"}, {"container", "box"},
                                    {"disp_order", "1"}, {"download_url", slow.BaseUrl() + "endless"}};
    const nlohmann::json channel = {{"channel_id", "7"}, {"title", "Travel films"}, {"disp_order", "1"},
                                    {"contents", nlohmann::json::array({content})}};
    catalogueDir.Write("catalogue.json", nlohmann::json{{"channels", nlohmann::json::array({channel})}}.dump());
    ASSERT_TRUE(server.Start(catalogueDir.Path())) << server.Error();
    CatalogueManager::SetSettings(BackendConfig{server.BaseUrl(), server.AppKey()});
    auto selected = std::make_shared<ChannelDto>();
    selected->SetChannelID("7");
    selected->SetTitle("Travel films");
    AppObject::selectedChannelDto() = selected;

    LoadAndRun(Constants::SCENE_NAME_CONTENT);
    auto* scene = S().FindComponent<ContentListScene>();
    ASSERT_NE(scene, nullptr);
    ASSERT_TRUE(RunUntilReal([&] { return S().Find("ItemObj/ListItem") != nullptr; })) << "the list never loaded";
    if (stereoMode) {
        ASSERT_TRUE(XrDisplay::Current().IsStereoRunning());
    }
    scene->ContentDLButton_Click(S().Find("ListItem/ListItemBackgroundGradation/ContentDLButton", true));
    // A third of the way, so the pictures show a bar that is clearly under way.
    ASSERT_TRUE(RunUntilReal([&] { return std::atoi(Percentage().c_str()) >= 30; }, 30.0))
        << "the download never showed progress: " << Percentage();

    // Looking at the popup: hand-held it stands before the camera; through the viewer it lies
    // below the eyes' line, where the head turns to see it.
    if (stereoMode) HeadTracking::Current().Hold(QuatFromEulerDegrees({32.0f, 0.0f, 0.0f}));
    RunFrames(2);
    const PixelImage midway = Capture();
    SCOPED_TRACE(KeepScreenshot(midway, stereoMode ? "download-popup-stereo" : "download-popup").string());

    // An empty bar against a three-quarter one, drawn from the same view.
    scene->ShowDownloadProgress(0.0f);
    const PixelImage empty = Capture();
    scene->ShowDownloadProgress(0.75f);
    const PixelImage full = Capture();
    const int w = full.width;
    if (stereoMode) {
        for (auto [from, to] : {std::pair{0, w / 2}, std::pair{w / 2, w}}) {
            EXPECT_GT(BarPixels(full, from, to) - BarPixels(empty, from, to), 400) << "eye " << from;
        }
    } else {
        EXPECT_GT(BarPixels(full, 0, w) - BarPixels(empty, 0, w), 3000);
    }
    scene->DownloarCancelBtn_Click(nullptr);
    RunFrames(2);
}

INSTANTIATE_TEST_SUITE_P(Modes, DownloadPopupRenderTest, ::testing::Values(Mode{false}, Mode{true}),
                         [](const auto& info) { return std::string(info.param.stereo ? "Stereo" : "HandHeld"); });

}  // namespace
}  // namespace vr360::test
