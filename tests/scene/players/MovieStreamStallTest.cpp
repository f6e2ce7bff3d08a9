// The movie player on a stream that stalls: a loopback server holds the bytes past a mark back
// until the test lets them go. With a length, playback runs into the mark and the buffering
// sign shows until the bytes come again; chunked without a length, the time row shows the
// elapsed time only. mpv plays in wall-clock time, so waits are bounded by the wall clock.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "core/AppObject.h"
#include "core/Constants.h"
#include "engine/media/VideoPlayer.h"
#include "engine/render/Camera.h"
#include "engine/scene/Scene.h"
#include "engine/text/TextMesh.h"
#include "players/BufferingSign.h"
#include "players/MovieTimeline.h"
#include "service/ContentDto.h"
#include "support/HeldBackServer.h"
#include "support/MediaFiles.h"
#include "support/PlayerSceneTestSupport.h"
#include "support/TempDir.h"

namespace vr360 {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr double kStreamSeconds = 60.0;
// Where the server stops until released: this many seconds into the movie, by bytes.
constexpr double kMarkSeconds = 5.0;

class MovieStreamStallTest : public test::PlayerSceneTest {
protected:
    static void SetUpTestSuite() {
        sDir = new test::TempDir();
        // An MP4 with its index first plays front to back as it arrives; an MPEG-TS needs no
        // index at all, as a live or chunked stream.
        sIndexed = Made("stream.mp4", true);
        sTransport = Made("stream.ts", false);
    }
    static std::string* Made(const std::string& name, bool indexFirst) {
        const fs::path file = sDir->Path() / name;
        if (!test::MakeTestMovie(file, kStreamSeconds, indexFirst)) return nullptr;
        std::ifstream in(file, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return new std::string(bytes.str());
    }
    static void TearDownTestSuite() {
        delete sDir;
        delete sIndexed;
        delete sTransport;
        sDir = nullptr;
        sIndexed = sTransport = nullptr;
    }

    void SetUp() override {
        PlayerSceneTest::SetUp();
        ASSERT_NE(sIndexed, nullptr) << "ffmpeg made no movie";
        ASSERT_NE(sTransport, nullptr) << "ffmpeg made no stream";
        AppObject::isGyroFlg() = false;
        AppObject::isVRMode() = false;
    }

    void Open(test::HeldBackServer& server, const std::string& name) {
        AppObject::movieURL() = server.BaseUrl() + name;
        AppObject::selectedContentDto() = std::make_shared<ContentDto>();
        LoadAndRun(Constants::SCENE_NAME_MOVIE_PLAYER);
        RunFrames(1);
        player = S().FindComponent<VideoPlayer>();
        sign = S().FindComponent<BufferingSign>();
        ASSERT_NE(player, nullptr);
        ASSERT_NE(sign, nullptr);
        ASSERT_TRUE(RunForUntil([&] { return player->HasFirstFrame(); })) << player->LastError();
        S().Find("Main Camera")->GetTransform().SetLocalEulerAngles({55.0f, 0.0f, 0.0f});
    }
    bool RunForUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 45s) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            if (done()) return true;
            RunFrames(1);
            std::this_thread::sleep_for(2ms);
        }
        return done();
    }
    std::string Label(const std::string& name) {
        return S().Find("Timeline/" + name)->GetComponent<TextMesh>()->GetText();
    }
    // kMarkSeconds into the movie's frames, by bytes: past an MP4's index (its frames follow
    // the "mdat" box's head), from the start of a transport stream.
    static std::uint64_t Mark(const std::string& bytes) {
        const std::size_t mdat = bytes.find("mdat");
        const std::size_t frames = mdat == std::string::npos ? 0 : mdat + 4;
        return frames + static_cast<std::uint64_t>(static_cast<double>(bytes.size() - frames) * (kMarkSeconds / kStreamSeconds));
    }

    static test::TempDir* sDir;
    static std::string* sIndexed;
    static std::string* sTransport;
    VideoPlayer* player = nullptr;
    BufferingSign* sign = nullptr;
};

test::TempDir* MovieStreamStallTest::sDir = nullptr;
std::string* MovieStreamStallTest::sIndexed = nullptr;
std::string* MovieStreamStallTest::sTransport = nullptr;

TEST_F(MovieStreamStallTest, AStreamThatStallsShowsTheBufferingSignUntilItsBytesComeAgain) {
    test::HeldBackServer server(*sIndexed, Mark(*sIndexed));
    Open(server, "stream.mp4");
    EXPECT_FALSE(sign->IsShown()) << "playing from what has come";
    ASSERT_TRUE(RunForUntil([&] { return sign->IsShown(); })) << "time " << player->Time() << ", holding " << server.Holding();
    EXPECT_TRUE(server.Holding());
    EXPECT_TRUE(player->IsBuffering());
    EXPECT_LT(player->Time(), kMarkSeconds + 1.0) << "held where the bytes end";
    // The sign stays while the stream waits, seen straight ahead.
    RunFrames(30);
    EXPECT_TRUE(sign->IsShown());
    const glm::vec3 ahead = Camera::Main()->WorldToScreenPoint(S().Find("BufferingSign/Sign")->GetTransform().GetPosition());
    EXPECT_NEAR(ahead.x, Screen::Width() * 0.5f, 2.0f);
    EXPECT_NEAR(ahead.y, Screen::Height() * 0.5f, 2.0f);
    EXPECT_GT(ahead.z, 0.0f);

    server.Release();
    ASSERT_TRUE(RunForUntil([&] { return !sign->IsShown(); }));
    ASSERT_TRUE(RunForUntil([&] { return player->Time() > kMarkSeconds + 2.0; })) << player->Time();
    EXPECT_FALSE(sign->IsShown());
}

TEST_F(MovieStreamStallTest, AStreamWithoutALengthShowsTheElapsedTimeOnly) {
    test::HeldBackServer server(*sTransport, Mark(*sTransport), false);
    Open(server, "stream.ts");
    ASSERT_TRUE(RunForUntil([&] { return player->Time() > 1.5; })) << player->Time();
    EXPECT_EQ(player->Duration(), 0.0);
    EXPECT_EQ(Label("TotalTime"), "");
    EXPECT_EQ(Label("ElapsedTime"), MovieTimeline::FormatPlayTime(player->Time()));
    EXPECT_FALSE(S().Find("Timeline/SeekKnob") != nullptr) << "no knob without an end to place it by";
    server.Release();
}

}  // namespace
}  // namespace vr360
