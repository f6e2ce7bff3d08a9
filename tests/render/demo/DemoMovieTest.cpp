// The demo movie in the app's own video player, drawn on the photo sphere offscreen: the buoy
// stands where the movie says it does (heading -60 at the start, on the water) and drifts east
// as the movie goes on. The movie comes from the demo catalogue generator at its small size.

#include <chrono>
#include <optional>
#include <thread>

#include "engine/media/VideoPlayer.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"
#include "server/demo/DemoContent.h"
#include "support/RenderTestSupport.h"

namespace vr360::test {
namespace {

using namespace std::chrono_literals;

class DemoMovieTest : public RenderTest {
protected:
    static void SetUpTestSuite() {
        root = new TempDir();
        server::demo::DemoContentOptions options;
        options.size = server::demo::DemoSize::Small;
        options.showProgress = false;
        // A failure fails the test in SetUp (an assertion here would only skip it).
        made = new server::demo::DemoContentResult(server::demo::EnsureDemoContent(root->Path() / "demo", options));
    }
    static void TearDownTestSuite() {
        delete root;
        delete made;
        root = nullptr;
        made = nullptr;
    }

    void SetUp() override {
        RenderTest::SetUp();
        ASSERT_TRUE(made->ok) << made->error;
        SceneObject* sphere = S().CreateObject("PhotoSphere");
        sphere->GetTransform().SetLocalScale(glm::vec3(10.0f));
        MeshRenderer* renderer =
            sphere->AddComponent<MeshRenderer>(Mesh::CreateSphere(), Material::Create("Unlit/Texture"));
        mCamera = S().CreateObject("Camera");
        mCamera->AddComponent<Camera>();
        SceneObject* playerObject = S().CreateObject("VideoPlayer");
        mPlayer = playerObject->AddComponent<VideoPlayer>();
        mPlayer->targetRenderer = renderer;
        mPlayer->fileRoot = root->Path();
        mPlayer->OnFirstFrameReady.Subscribe(*playerObject, [this](VideoPlayer& player) {
            ++mFirstFrames;
            player.Pause();
        });
        mPlayer->OnError.Subscribe(*playerObject, [this](VideoPlayer&, const std::string& why) { mError = why; });
    }

    bool RunForUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 20s) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            RunFrames(1);
            if (done()) return true;
            std::this_thread::sleep_for(2ms);
        }
        return done();
    }

    // The heading at which the screen's centre, looking 6 degrees down onto the water, is the
    // buoy's orange; none when no heading from -80 to 80 shows it.
    std::optional<float> BuoyHeading() {
        for (float heading = -80; heading <= 80; heading += 2) {
            mCamera->GetTransform().SetEulerAngles({6.0f, heading, 0.0f});
            const glm::ivec3 c = PixelAt(Capture(), kWidth / 2, kHeight / 2);
            if (c.r > 200 && c.g > 90 && c.g < 180 && c.b < 90) return heading;
        }
        return std::nullopt;
    }

    static inline TempDir* root = nullptr;
    static inline server::demo::DemoContentResult* made = nullptr;
    SceneObject* mCamera = nullptr;
    VideoPlayer* mPlayer = nullptr;
    int mFirstFrames = 0;
    std::string mError;
};

TEST_F(DemoMovieTest, TheBuoyStartsInTheWestAndDriftsEast) {
    mPlayer->SetSource("file://" + (root->Path() / "demo/videos/harbour-lights.mp4").string());
    RunFrames(1);
    ASSERT_TRUE(RunForUntil([&] { return mFirstFrames > 0 || !mError.empty(); })) << "no first frame";
    ASSERT_TRUE(mError.empty()) << mError;
    EXPECT_EQ(mPlayer->VideoWidth(), 480);
    std::this_thread::sleep_for(300ms);
    RunFrames(2);
    const std::optional<float> start = BuoyHeading();
    ASSERT_TRUE(start) << "no buoy on the water";
    // Frame n of 30 puts it at -60 + 120 n / 29 degrees; the first frames are near -60.
    EXPECT_NEAR(*start, -60.0f + 120.0f * static_cast<float>(mPlayer->Time()) * 15 / 29, 8.0f);
    KeepScreenshot(Capture(), "demo-movie-buoy-start");

    mPlayer->Seek(1.5);
    ASSERT_TRUE(RunForUntil([&] { return mPlayer->Time() > 1.2; }, 10s)) << "the seek did not land";
    std::this_thread::sleep_for(300ms);
    RunFrames(2);
    const std::optional<float> later = BuoyHeading();
    ASSERT_TRUE(later) << "no buoy after the seek";
    EXPECT_NEAR(*later, -60.0f + 120.0f * static_cast<float>(mPlayer->Time()) * 15 / 29, 8.0f);
    EXPECT_GT(*later, *start + 40.0f) << "the buoy should drift east";
}

}  // namespace
}  // namespace vr360::test
