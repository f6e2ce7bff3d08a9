// The video player on libmpv, drawing into a sphere's texture in the offscreen GL context. The
// movies are made here with ffmpeg: an equirectangular pattern (red upper half, blue lower half)
// with a white marker moving along the top. Waits are bounded by the wall clock, as mpv plays in
// wall-clock time while the engine's fixed-step frames run as fast as they can.

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include <unistd.h>

#include "engine/Log.h"
#include "engine/media/MovieBackend.h"
#include "engine/media/VideoPlayer.h"
#include "engine/render/Camera.h"
#include "engine/render/GpuContext.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"
#include "support/MediaFiles.h"
#include "support/RenderTestSupport.h"
#include "support/ServerProcess.h"

namespace vr360::test {
namespace {

using namespace std::chrono_literals;

class VideoPlayerTest : public RenderTest {
protected:
    // A failed shared set-up is kept here and fails each test in SetUp: an assertion in
    // SetUpTestSuite would only skip the tests, and the run would still pass.
    static void SetUpTestSuite() {
        setupError.clear();
        movies = new TempDir();
        if (!MakeTestMovie(movies->Path() / "pattern.mp4", 3.0) || !MakeTestMovie(movies->Path() / "short.mp4", 1.0)) {
            setupError = "the test movies could not be made";
        }
        std::string garbage(40000, '\0');
        for (std::size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<char>((i * 7919 + 13) % 251);
        movies->Write("garbage.mp4", garbage);
    }
    static void TearDownTestSuite() {
        delete movies;
        movies = nullptr;
    }

    void SetUp() override {
        ASSERT_TRUE(setupError.empty()) << setupError;
        RenderTest::SetUp();
        // The sphere's own look before the movie: mid grey.
        PixelImage grey;
        grey.width = grey.height = 1;
        grey.rgba = {128, 128, 128, 255};
        auto material = Material::Create("Unlit/Texture");
        material->SetMainTexture(Texture::FromImage(grey));
        SceneObject* sphere = S().CreateObject("MovieSphere");
        sphere->GetTransform().SetLocalScale(glm::vec3(10.0f));
        MeshRenderer* renderer = sphere->AddComponent<MeshRenderer>(Mesh::CreateSphere(), material);
        mCamera = S().CreateObject("Camera");
        mCamera->AddComponent<Camera>();
        mPlayerObject = S().CreateObject("VideoPlayer");
        mPlayer = mPlayerObject->AddComponent<VideoPlayer>();
        mPlayer->targetRenderer = renderer;
        mPlayer->fileRoot = movies->Path();
        mPlayer->OnFirstFrameReady.Subscribe(*mPlayerObject, [this](VideoPlayer&) { ++mFirstFrames; });
        mPlayer->OnError.Subscribe(*mPlayerObject, [this](VideoPlayer&, const std::string& why) {
            ++mErrors;
            mError = why;
        });
        mPlayer->OnEnd = [this](VideoPlayer&) { ++mEnds; };
    }

    static std::string FileUrl(const std::string& name) { return "file://" + (movies->Path() / name).string(); }

    // Runs frames until `done` holds or `limit` of wall-clock time has passed.
    bool RunForUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 20s) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            RunFrames(1);
            if (done()) return true;
            std::this_thread::sleep_for(2ms);
        }
        return done();
    }
    void RunFor(std::chrono::milliseconds span) {
        RunForUntil([] { return false; }, span);
    }

    // The screen's centre looking up into the upper half, or down into the lower one.
    glm::ivec3 CentreLooking(float pitchDegrees) {
        mCamera->GetTransform().SetEulerAngles({pitchDegrees, 0.0f, 0.0f});
        return PixelAt(Capture(), kWidth / 2, kHeight / 2);
    }
    // The test pattern the right way up: red looking up, blue looking down.
    void ExpectRedAboveBlueBelow() {
        const glm::ivec3 up = CentreLooking(-45.0f);
        EXPECT_GT(up.r, 180) << up.r << "," << up.g << "," << up.b;
        EXPECT_LT(up.b, 60);
        const glm::ivec3 down = CentreLooking(45.0f);
        EXPECT_GT(down.b, 180) << down.r << "," << down.g << "," << down.b;
        EXPECT_LT(down.r, 60);
    }

    void StartPlaying(const std::string& url) {
        mPlayer->SetSource(url);
        RunFrames(1);  // the start step opens the source
        ASSERT_TRUE(RunForUntil([&] { return mFirstFrames > 0 || mErrors > 0; })) << "no first frame";
        ASSERT_EQ(mErrors, 0) << mError;
    }

    static inline TempDir* movies = nullptr;
    static inline std::string setupError;
    SceneObject* mCamera = nullptr;
    SceneObject* mPlayerObject = nullptr;
    VideoPlayer* mPlayer = nullptr;
    int mFirstFrames = 0;
    int mErrors = 0;
    int mEnds = 0;
    std::string mError;
};

TEST_F(VideoPlayerTest, FirstFrameEventComesWithTheMovieInTheSpheresTexture) {
    const glm::ivec3 before = CentreLooking(-45.0f);
    EXPECT_NEAR(before.r, 128, 4);
    EXPECT_NEAR(before.b, 128, 4);

    StartPlaying(FileUrl("pattern.mp4"));
    EXPECT_EQ(mFirstFrames, 1);
    EXPECT_TRUE(mPlayer->IsPlaying());
    EXPECT_EQ(mPlayer->VideoWidth(), 256);
    EXPECT_EQ(mPlayer->VideoHeight(), 128);
    // Drawn at once, in the frame that raised the event: up is red, down is blue.
    ExpectRedAboveBlueBelow();
    KeepScreenshot(Capture(), "video-first-frame-down");

    // Later frames come without another first-frame event, and each one tells the renderer that
    // the sphere's texture changed, so a window that skips unchanged frames still shows it.
    const TexturePtr frame = mPlayer->targetRenderer.Get()->GetMaterial()->GetMainTexture();
    const std::uint64_t versionAtFirstFrame = frame->ContentVersion();
    RunFor(500ms);
    EXPECT_EQ(mFirstFrames, 1);
    EXPECT_GE(frame->ContentVersion(), versionAtFirstFrame + 5);
    EXPECT_GT(mPlayer->Time(), 0.1);
}

TEST_F(VideoPlayerTest, BothDrawingPathsShowTheMovieTheRightWayUpAndUpdateEachFrame) {
    // Without a GPU mpv converts frames in memory and they are uploaded; with one it draws
    // through GL into the texture's framebuffer. Both must give the same picture.
    for (const bool inMemory : {true, false}) {
        SCOPED_TRACE(inMemory ? "converted in memory" : "drawn through GL");
        Movies().SetMemoryFramesOnSoftwareGl(inMemory);
        VideoPlayer* player = mPlayerObject->AddComponent<VideoPlayer>();
        player->targetRenderer = mPlayer->targetRenderer;
        player->fileRoot = movies->Path();
        mPlayer->Stop();
        mPlayer = player;
        mFirstFrames = 0;
        player->OnFirstFrameReady.Subscribe(*mPlayerObject, [this](VideoPlayer&) { ++mFirstFrames; });
        player->OnError.Subscribe(*mPlayerObject, [this](VideoPlayer&, const std::string& why) {
            ++mErrors;
            mError = why;
        });
        StartPlaying(FileUrl("pattern.mp4"));
        ExpectRedAboveBlueBelow();
        // The marker moves along the top: new frames reach the texture.
        const TexturePtr frame = player->GetTexture();
        ASSERT_TRUE(frame);
        const std::uint64_t version = frame->ContentVersion();
        mCamera->GetTransform().SetEulerAngles({-80.0f, 0.0f, 0.0f});
        const PixelImage early = Capture();
        RunFor(500ms);
        EXPECT_GE(frame->ContentVersion(), version + 5);
        EXPECT_NE(Capture().rgba, early.rgba) << "the marker should move";
        player->Stop();
    }
}

// What the process writes to its standard error while `run` runs (libmpv and FFmpeg write
// some of their lines there directly, past the engine's log).
std::string StderrDuring(const std::function<void()>& run) {
    TempDir dir;
    const std::filesystem::path file = dir.Path() / "stderr.txt";
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    std::FILE* sink = std::fopen(file.c_str(), "w");
    if (saved < 0 || !sink) return "cannot capture stderr";
    dup2(fileno(sink), STDERR_FILENO);
    run();
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    std::fclose(sink);
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST_F(VideoPlayerTest, PlaysWithoutProbingForHardwareDecoders) {
    // Software decoding throughout: no hardware decoder or GL interop is probed, so a machine
    // without NVIDIA's driver hears nothing about CUDA, neither on stderr nor in the log.
    Log::ClearHistory();
    const std::string printed = StderrDuring([&] {
        StartPlaying(FileUrl("pattern.mp4"));
        RunFor(300ms);
    });
    EXPECT_EQ(mErrors, 0) << mError;
    EXPECT_EQ(printed.find("libcuda"), std::string::npos) << printed;
    EXPECT_EQ(printed.find("CUDA"), std::string::npos) << printed;
    for (const std::string& line : Log::History()) {
        EXPECT_EQ(line.find("AVHWDeviceContext"), std::string::npos) << line;
        EXPECT_EQ(line.find("CUDA"), std::string::npos) << line;
    }
    // And the picture is the movie's, the right way up.
    const glm::ivec3 up = CentreLooking(-45.0f);
    EXPECT_GT(up.r, 180) << up.r << "," << up.g << "," << up.b;
    EXPECT_LT(up.b, 60);
}

TEST_F(VideoPlayerTest, PauseHoldsThePictureAndPlayResumes) {
    StartPlaying(FileUrl("pattern.mp4"));
    ASSERT_TRUE(RunForUntil([&] { return mPlayer->Time() > 0.3; }));
    mPlayer->Pause();
    EXPECT_TRUE(mPlayer->IsPaused());
    RunFor(200ms);  // mpv settles on the paused frame
    const double pausedAt = mPlayer->Time();
    mCamera->GetTransform().SetEulerAngles({-80.0f, 0.0f, 0.0f});
    const PixelImage held = Capture();
    RunFor(600ms);
    EXPECT_NEAR(mPlayer->Time(), pausedAt, 0.05);
    EXPECT_EQ(Capture().rgba, held.rgba) << "the marker moved while paused";

    mPlayer->Play();
    EXPECT_TRUE(mPlayer->IsPlaying());
    EXPECT_TRUE(RunForUntil([&] { return mPlayer->Time() > pausedAt + 0.3; }));
    EXPECT_NE(Capture().rgba, held.rgba) << "the marker should move again";
}

TEST_F(VideoPlayerTest, PauseBeforeTheMovieIsOpenChangesNothing) {
    mPlayer->SetSource(FileUrl("pattern.mp4"));
    RunFrames(1);
    mPlayer->Pause();
    EXPECT_FALSE(mPlayer->IsPaused());
    ASSERT_TRUE(RunForUntil([&] { return mFirstFrames > 0; }));
    EXPECT_TRUE(RunForUntil([&] { return mPlayer->Time() > 0.3; })) << "the movie should play";
}

TEST_F(VideoPlayerTest, EndEventAndTheMovieScenesRepeatByStopAndPlay) {
    // The movie scene's end handler: stop, then play again from the beginning.
    mPlayer->OnEnd = [this](VideoPlayer& player) {
        ++mEnds;
        player.Stop();
        player.Play();
    };
    StartPlaying(FileUrl("short.mp4"));
    ASSERT_TRUE(RunForUntil([&] { return mEnds >= 2; })) << "ends seen: " << mEnds;
    EXPECT_GE(mFirstFrames, 2) << "each start over shows a first frame again";
    EXPECT_EQ(mErrors, 0) << mError;
    EXPECT_TRUE(RunForUntil([&] { return mPlayer->IsPlaying() && mPlayer->Time() < 0.9; }));
}

TEST_F(VideoPlayerTest, EndWithoutLoopingStaysAtTheEndAndLoopingStartsOver) {
    for (const bool looping : {false, true}) {
        SCOPED_TRACE(looping ? "looping" : "not looping");
        mEnds = 0;
        mFirstFrames = 0;
        mPlayer->Stop();
        mPlayer->isLooping = looping;
        mPlayer->SetSource({});
        StartPlaying(FileUrl("short.mp4"));
        ASSERT_TRUE(RunForUntil([&] { return mEnds >= 1; }));
        if (looping) {
            EXPECT_TRUE(RunForUntil([&] { return mPlayer->Time() < 0.5 && mPlayer->Time() > 0.05; })) << "starts over";
            EXPECT_TRUE(RunForUntil([&] { return mEnds >= 2; }));
            EXPECT_EQ(mFirstFrames, 1) << "a loop is not a new first frame";
        } else {
            RunFor(800ms);
            EXPECT_EQ(mEnds, 1);
            EXPECT_GT(mPlayer->Time(), 0.8);
            // Play at the end starts from the beginning.
            mPlayer->Play();
            EXPECT_TRUE(RunForUntil([&] { return mPlayer->Time() < 0.5 && mPlayer->Time() > 0.05; }));
        }
    }
}

TEST_F(VideoPlayerTest, PlayAfterStopStartsFromTheBeginning) {
    StartPlaying(FileUrl("pattern.mp4"));
    ASSERT_TRUE(RunForUntil([&] { return mPlayer->Time() > 1.2; }));
    mPlayer->Stop();
    EXPECT_FALSE(mPlayer->IsPlaying());
    EXPECT_FALSE(mPlayer->IsPrepared());
    RunFor(100ms);
    mPlayer->Play();
    ASSERT_TRUE(RunForUntil([&] { return mFirstFrames == 2; }));
    EXPECT_LT(mPlayer->Time(), 0.6);
}

TEST_F(VideoPlayerTest, SourcesThatCannotPlayRaiseTheErrorEvent) {
    TempDir elsewhere;
    const auto outside = elsewhere.Write("outside.mp4", "x");
    std::filesystem::copy_file(movies->Path() / "short.mp4", outside, std::filesystem::copy_options::overwrite_existing);
    struct Case {
        std::string url;
        std::string why;  // a part of the error text
    };
    const Case cases[] = {
        {FileUrl("missing.mp4"), "cannot play"},
        {FileUrl("garbage.mp4"), "cannot play"},
        {"http://127.0.0.1:" + std::to_string(ClosedPort()) + "/files/pattern.mp4", "cannot play"},
        {"http://user:secret@127.0.0.1:" + std::to_string(ClosedPort()) + "/files/pattern.mp4?token=secret", "cannot play"},
        {"ftp://127.0.0.1/pattern.mp4", "only http, https and file://"},
        {"rtmp://127.0.0.1/live", "only http, https and file://"},
        {"/tmp/pattern.mp4", "only http, https and file://"},
        {"file://relative/pattern.mp4", "absolute path"},
        {"file://" + outside.string(), "outside the player's directory"},
        {"file://" + (movies->Path() / ".." / outside.parent_path().filename() / "outside.mp4").string(), "outside"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        mErrors = 0;
        mFirstFrames = 0;
        mError.clear();
        mPlayer->SetSource(c.url);
        RunFrames(1);
        ASSERT_TRUE(RunForUntil([&] { return mErrors > 0; }, 30s)) << "no error event";
        EXPECT_NE(mError.find(c.why), std::string::npos) << mError;
        EXPECT_EQ(mPlayer->LastError(), mError);
        EXPECT_FALSE(mPlayer->IsPrepared());
        RunFor(300ms);
        EXPECT_EQ(mFirstFrames, 0);
        EXPECT_EQ(mErrors, 1) << "one error event per failure";
        mPlayer->SetSource({});
    }
    for (const std::string& line : Log::History()) EXPECT_EQ(line.find("secret"), std::string::npos) << line;
}

TEST_F(VideoPlayerTest, StreamsFromTheServerAndSeeksThroughRanges) {
    TempDir site;
    std::filesystem::create_directories(site.Path() / "movies");
    std::filesystem::copy_file(movies->Path() / "pattern.mp4", site.Path() / "movies" / "pattern.mp4");
    site.Write("catalogue.json", R"({"channels": [{"channel_id": "1", "title": "Movies", "summary": "", "disp_order": "1",
      "thumbnail_url": "", "contents": [{"content_id": "10", "channel_id": "1", "title": "Pattern", "disp_order": "1",
      "play_type": "video", "container": "movies", "download_url": "movies/pattern.mp4",
      "streaming_url": "movies/pattern.mp4", "thumbnail_url": ""}]}]})");
    ServerProcess server;
    ASSERT_TRUE(server.Start(site.Path())) << server.Error();

    StartPlaying(server.BaseUrl() + "files/movies/pattern.mp4");
    const glm::ivec3 up = CentreLooking(-45.0f);
    EXPECT_GT(up.r, 180);
    EXPECT_LT(up.b, 60);
    mPlayer->Seek(2.0);
    EXPECT_TRUE(RunForUntil([&] { return mPlayer->Time() >= 2.0; }));
    EXPECT_TRUE(server.WaitForLog("GET /files/movies/pattern.mp4 206")) << server.StderrText();
    EXPECT_EQ(mErrors, 0) << mError;
}

TEST_F(VideoPlayerTest, ContextEndReleasesThePlayerAndANewContextPlaysAgain) {
    StartPlaying(FileUrl("pattern.mp4"));
    const std::size_t gpuBytesPlaying = Texture::LiveGpuBytes();
    // The window's end, without closing the shared window: the notice runs with the context
    // still current, then a new generation begins on it.
    GpuContext::End();
    EXPECT_FALSE(mPlayer->IsPrepared());
    EXPECT_LE(Texture::LiveGpuBytes() + 256u * 128u * 4u, gpuBytesPlaying) << "the frame texture is released";
    GpuContext::Begin(W().MaxTextureSize());
    RunFrames(2);
    mPlayer->Play();
    ASSERT_TRUE(RunForUntil([&] { return mFirstFrames == 2; }));
    EXPECT_GT(CentreLooking(45.0f).b, 180);
}

}  // namespace
}  // namespace vr360::test
