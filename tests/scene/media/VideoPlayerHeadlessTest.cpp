// The video player without a GL context (headless scene runs): it decodes without drawing, and
// its events still come from what mpv reports, however fast the fixed-step frames run.

#include <chrono>
#include <thread>

#include "engine/media/VideoPlayer.h"
#include "engine/render/GpuContext.h"
#include "support/EngineTestSupport.h"
#include "support/MediaFiles.h"

namespace vr360::test {
namespace {

using namespace std::chrono_literals;

class VideoPlayerHeadlessTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ASSERT_FALSE(GpuContext::IsAlive());
        ASSERT_TRUE(MakeTestMovie(mDataDir.Path() / "short.mp4", 1.0));
        SceneObject* object = S().CreateObject("VideoPlayer");
        mPlayer = object->AddComponent<VideoPlayer>();
        mPlayer->OnFirstFrameReady.Subscribe(*object, [this](VideoPlayer&) { ++mFirstFrames; });
        mPlayer->OnError.Subscribe(*object, [this](VideoPlayer&, const std::string&) { ++mErrors; });
        mPlayer->OnEnd = [this](VideoPlayer& player) {
            ++mEnds;
            player.Stop();
            player.Play();
        };
    }

    // Fixed-step frames as fast as they run, bounded by the wall clock.
    bool RunForUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 20s) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            RunFrames(1);
            if (done()) return true;
        }
        return done();
    }

    VideoPlayer* mPlayer = nullptr;
    int mFirstFrames = 0;
    int mErrors = 0;
    int mEnds = 0;
};

TEST_F(VideoPlayerHeadlessTest, PlaysWithoutDrawingAndRepeatsAtTheEnd) {
    mPlayer->SetSource("file://" + (mDataDir.Path() / "short.mp4").string());
    RunFrames(1);
    ASSERT_TRUE(RunForUntil([&] { return mFirstFrames > 0 || mErrors > 0; }));
    EXPECT_EQ(mErrors, 0) << mPlayer->LastError();
    EXPECT_EQ(mPlayer->GetTexture(), nullptr) << "nothing is drawn without a GL context";
    ASSERT_TRUE(RunForUntil([&] { return mEnds >= 2; }));
    EXPECT_GE(mFirstFrames, 2);
    EXPECT_EQ(mErrors, 0);
}

TEST_F(VideoPlayerHeadlessTest, AMissingFileRaisesTheErrorEvent) {
    mPlayer->SetSource("file://" + (mDataDir.Path() / "nothing.mp4").string());
    RunFrames(1);
    ASSERT_TRUE(RunForUntil([&] { return mErrors > 0; }));
    EXPECT_EQ(mFirstFrames, 0);
    EXPECT_NE(mPlayer->LastError().find("nothing.mp4"), std::string::npos);
}

}  // namespace
}  // namespace vr360::test
