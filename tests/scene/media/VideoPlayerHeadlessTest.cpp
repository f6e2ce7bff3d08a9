// The video player without a GL context (headless scene runs): it decodes without drawing, and
// its events still come from what mpv reports, however fast the fixed-step frames run.

#include <chrono>
#include <thread>

#include "engine/media/VideoPlayer.h"
#include "engine/render/GpuContext.h"
#include "engine/scene/Behaviour.h"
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

// Subscribes to the player's error event in its own start step, as a player scene does.
class ErrorWatcher : public Behaviour {
    VR360_CLONEABLE(ErrorWatcher)
public:
    Ref<VideoPlayer> player;
    int errors = 0;
    void Start() override {
        player.Get()->OnError.Subscribe(*this, [this](VideoPlayer&, const std::string&) { ++errors; });
    }
};

TEST_F(VideoPlayerHeadlessTest, ARefusedSourceReachesHandlersSubscribedInTheSameStartSteps) {
    // The player starts first and refuses its source at once; the scene's script subscribes
    // after it, in the same frame's start steps.
    mPlayer->SetSource("ftp://127.0.0.1/movie.mp4");
    auto* watcher = S().CreateObject("Scene")->AddComponent<ErrorWatcher>();
    watcher->player = mPlayer;
    RunFrames(2);
    EXPECT_EQ(watcher->errors, 1);
    EXPECT_EQ(mErrors, 1);
    RunFrames(5);
    EXPECT_EQ(watcher->errors, 1) << "one event per failure";
}

}  // namespace
}  // namespace vr360::test
