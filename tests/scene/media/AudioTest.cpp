// Audio clips and sources on SDL2_mixer, on SDL's dummy driver (a device that consumes samples
// in real time): loading from file:// URLs with progress, decoding failures, play, stop, loop.

#include <SDL_mixer.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "engine/media/AudioClipRequest.h"
#include "engine/media/AudioDevice.h"
#include "engine/media/AudioSource.h"
#include "support/EngineTestSupport.h"
#include "support/MediaFiles.h"
#include "support/RunProcess.h"

namespace vr360::test {
namespace {

using namespace std::chrono_literals;

class AudioTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without a
        // device or on a driver other than the dummy one.
        mDevice = AudioDevice::Open(true);
        ASSERT_NE(mDevice, nullptr);
        ASSERT_EQ(mDevice->DriverName(), "dummy");
    }
    void TearDown() override {
        // The engine goes first, while the mixer is still open, because SDL_mixer channels and
        // chunks must not be used after the audio device has closed.
        EngineTest::TearDown();
        mDevice.reset();
    }

    // Loads `url`, polling once per frame as a frame task would; the progress of each frame.
    std::vector<float> Load(const std::string& url, std::unique_ptr<AudioClipRequest>& request) {
        request = AudioClipRequest::Load(url);
        std::vector<float> progress;
        // Bounds a load that never finishes. On a timeout the samples so far are returned without
        // any failure being raised, so callers have to check IsDone themselves.
        const auto end = std::chrono::steady_clock::now() + 20s;
        while (std::chrono::steady_clock::now() < end) {
            progress.push_back(request->Progress());
            if (request->IsDone()) break;
            RunFrames(1);
            std::this_thread::sleep_for(1ms);
        }
        return progress;
    }

    // Uses EXPECT because GoogleTest's ASSERT macros only work in functions returning void. After
    // a failed load the test carries on with whatever Clip returns, which is null for a file that
    // cannot be decoded.
    AudioClipPtr LoadClip(const std::string& name, double seconds) {
        const auto file = mDataDir.Write(name, ToneWav(seconds));
        std::unique_ptr<AudioClipRequest> request;
        Load("file://" + file.string(), request);
        EXPECT_TRUE(request->IsDone());
        EXPECT_EQ(request->Error(), "");
        return request->Clip();
    }

    AudioSource* MakeSource() { return S().CreateObject("Music")->AddComponent<AudioSource>(); }

    bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            if (done()) return true;
            RunFrames(1);
            std::this_thread::sleep_for(2ms);
        }
        // Checks once more after the deadline, so a condition that came true during the last sleep
        // still counts, and a limit of zero still tests it once.
        return done();
    }

    std::unique_ptr<AudioDevice> mDevice;
};

TEST_F(AudioTest, ClipsLoadFromFileUrlsWithProgressAndDecodeToTheirLength) {
    const auto wav = mDataDir.Write("tone.wav", ToneWav(1.5));
    const auto ogg = mDataDir.Path() / "tone.ogg";
    // Encoding the same tone gives both formats one expected length, 1.5 s, so the loop can hold
    // them to the same checks.
    const ProcessResult encoded = RunProcess("/usr/bin/ffmpeg", {"-hide_banner", "-loglevel", "error", "-y", "-i", wav.string(),
                                                                 "-c:a", "libvorbis", ogg.string()});
    ASSERT_EQ(encoded.exitCode, 0) << encoded.output;
    for (const auto& file : {wav, ogg}) {
        SCOPED_TRACE(file.filename().string());
        std::unique_ptr<AudioClipRequest> request;
        const std::vector<float> progress = Load("file://" + file.string(), request);
        ASSERT_TRUE(request->IsDone());
        EXPECT_EQ(request->Error(), "");
        ASSERT_NE(request->Clip(), nullptr);
        EXPECT_NEAR(request->Clip()->LengthSeconds(), 1.5, 0.05);
        // Readable every frame, never backwards, 1 only once done.
        ASSERT_GE(progress.size(), 2u) << "the load should take at least one frame";
        for (std::size_t i = 0; i < progress.size(); ++i) {
            EXPECT_GE(progress[i], 0.0f);
            EXPECT_LE(progress[i], 1.0f);
            if (i > 0) {
                EXPECT_GE(progress[i], progress[i - 1]);
            }
            // Leaves out the last sample, which is checked after the loop. With samples 0, 0.4 and
            // 1, the first two must be below 1 and the last must equal it.
            if (i + 1 < progress.size()) {
                EXPECT_LT(progress[i], 1.0f);
            }
        }
        EXPECT_EQ(progress.back(), 1.0f);
    }
}

TEST_F(AudioTest, UnreadableOrUndecodableFilesEndWithTheirErrorAndNoClip) {
    struct Case {
        std::string name;
        std::string content;
        std::string error;
    };
    // The error text only has to contain the given words. The noise file is not empty but holds no
    // Ogg data, and the cut file ends after 30 bytes, inside the usual 44-byte WAV header.
    const Case cases[] = {
        {"", "", "cannot open"},
        {"empty.wav", "", "empty"},
        {"noise.ogg", std::string(5000, '\x5a'), "cannot decode the sound"},
        {"cut.wav", ToneWav(0.5).substr(0, 30), "cannot decode the sound"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty name stands for a file that is never written, so the request gets a path that
        // does not exist.
        const std::filesystem::path file = c.name.empty() ? mDataDir.Path() / "missing.wav" : mDataDir.Write(c.name, c.content);
        std::unique_ptr<AudioClipRequest> request;
        Load("file://" + file.string(), request);
        ASSERT_TRUE(request->IsDone());
        EXPECT_NE(request->Error().find(c.error), std::string::npos) << request->Error();
        EXPECT_EQ(request->Clip(), nullptr);
        // Progress reaches 1 on failure too: it means finished, not succeeded. Only Error and Clip
        // tell the two apart.
        EXPECT_EQ(request->Progress(), 1.0f);
    }
}

TEST_F(AudioTest, PlayStopAndLoopOnTheDevice) {
    AudioSource* source = MakeSource();
    source->Play();  // no clip: nothing
    EXPECT_FALSE(source->IsPlaying());

    source->SetClip(LoadClip("short.wav", 0.25));
    source->Play();
    EXPECT_TRUE(source->IsPlaying());
    EXPECT_TRUE(WaitFor([&] { return !source->IsPlaying(); }, 3s)) << "a clip without loop plays out";

    // Play starts it again from the beginning; Stop ends it at once.
    source->Play();
    EXPECT_TRUE(source->IsPlaying());
    source->Stop();
    EXPECT_FALSE(source->IsPlaying());
    // Channel -1 makes SDL_mixer count all playing channels, so this checks the mixer itself and
    // not just what the source reports.
    EXPECT_EQ(Mix_Playing(-1), 0);

    source->SetLoop(true);
    source->SetVolume(0.5f);
    source->Play();
    // The dummy driver consumes samples in real time, so 700 ms covers 2.8 lengths of the 0.25 s
    // clip. Without the loop it would have ended by now.
    std::this_thread::sleep_for(700ms);  // well past the clip's length
    RunFrames(1);
    EXPECT_TRUE(source->IsPlaying()) << "a looping clip repeats";
    source->Stop();
    EXPECT_FALSE(source->IsPlaying());
}

TEST_F(AudioTest, PlayWhilePlayingRestartsAndASourceStopsWithItsObject) {
    AudioSource* source = MakeSource();
    source->SetClip(LoadClip("tone.wav", 0.6));
    // Looping keeps the 0.6 s tone from running out by itself, so the silence at the end can only
    // come from destroying the object.
    source->SetLoop(true);
    source->Play();
    source->Play();
    EXPECT_EQ(Mix_Playing(-1), 1) << "one source plays one sound";
    source->GetSceneObject()->Destroy();
    RunFrames(1);
    EXPECT_EQ(Mix_Playing(-1), 0);
}

TEST_F(AudioTest, VolumeIsClampedAndAppliesWhilePlaying) {
    AudioSource* source = MakeSource();
    source->SetClip(LoadClip("tone.wav", 0.6));
    source->SetLoop(true);
    source->Play();
    // SDL_mixer volumes run from 0 to MIX_MAX_VOLUME, which is 128. So 0.5 gives 64, 2.0 is
    // clamped to 1 and gives 128, and -1 is clamped to 0.
    for (const auto& [asked, want] : {std::pair{0.5f, 64}, std::pair{2.0f, MIX_MAX_VOLUME}, std::pair{-1.0f, 0}}) {
        source->SetVolume(asked);
        int channelVolume = -1;
        for (int channel = 0; channel < AudioDevice::kMixChannels; ++channel) {
            // Passing -1 as the volume reads it without changing it. If nothing is playing,
            // channelVolume stays -1, which matches none of the expected values.
            if (Mix_Playing(channel)) channelVolume = Mix_Volume(channel, -1);
        }
        EXPECT_EQ(channelVolume, want) << asked;
    }
}

TEST_F(AudioTest, DroppingARequestWhileItWorksIsSafe) {
    const auto file = mDataDir.Write("long.wav", ToneWav(20.0));
    // Drops the request straight away, then after one and after three polls, to catch the work at
    // different stages. The 20 s tone makes it likely that loading is still under way.
    for (int frames : {0, 1, 3}) {
        auto request = AudioClipRequest::Load("file://" + file.string());
        for (int i = 0; i < frames; ++i) {
            request->IsDone();
            std::this_thread::sleep_for(1ms);
        }
        request.reset();
    }
    // There is no result to compare: the test passes if destroying the requests neither crashes
    // nor hangs.
    SUCCEED();
}

}  // namespace
}  // namespace vr360::test
