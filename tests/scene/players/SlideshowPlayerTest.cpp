// The slideshow player on the fixed clock: manual stepping, the automatic show's timing under
// the white fade, stopping and restarting, the music, the back paths and broken packages.

#include <SDL_mixer.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <future>
#include <thread>
#include <vector>

#include "core/AppObject.h"
#include "engine/Log.h"
#include "engine/gaze/EyeRaycaster.h"
#include "engine/gaze/Reticle.h"
#include "engine/gaze/ScreenFade.h"
#include "engine/media/AudioSource.h"
#include "engine/tasks/JobRunner.h"
#include "engine/render/Renderer.h"
#include "players/SlideshowPlayerScene.h"
#include "scene/players/PhotoPlayerFixture.h"
#include "support/PictureBombs.h"
#include "support/MediaFiles.h"

namespace vr360::test {
namespace {

class SlideshowPlayerTest : public PhotoPlayerTest {
protected:
    // Photos 1..n, listed in the manifest last first; music unless told otherwise.
    void WriteShow(int n, bool music = true) {
        std::string img;
        for (int k = n; k >= 1; --k) {
            img += std::string(img.empty() ? "" : ",") + R"({"fileName":")" + mPackage->Photo(k) +
                   R"(","orderNumber":)" + std::to_string(k) + "}";
        }
        std::string manifest = R"([{"img":[)" + img + "]}";
        if (music) {
            manifest += R"(,{"musicName":"bgm.wav"})";
            mPackage->Write("bgm.wav", ToneWav(1.0));
        }
        mPackage->Write("Slideshow.json", manifest + "]");
    }
    SlideshowPlayerScene* Open() {
        mScript = PhotoPlayerTest::Open<SlideshowPlayerScene>(Constants::SCENE_NAME_SLIDESHOW_PLAYER);
        return mScript;
    }
    // Presses a step button and runs until the step has its photo in place.
    void Step(const std::string& button) {
        Press(button);
        ASSERT_TRUE(RunUntil([this] { return mScript->RunningTaskCount("ChangeTexture") == 0; }));
    }
    double Now() { return S().GetClock().Time(); }
    // One frame that also lasts a little real time, as the app's frames do: photos decode in
    // real time on the job runner while the fixed clock counts frames, so a headless run of
    // bare frames would see a decode take many seconds of app time.
    void RunTimedFrame() {
        RunFrames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ScreenFade& Fade() { return *S().FindComponent<ScreenFade>(); }
    AudioSource& Audio() { return *S().FindComponent<AudioSource>(); }
    bool MusicLoaded() { return Audio().GetClip() != nullptr; }
    // The button shows `look`: its material, or the copy its gaze tint made of it (same picture).
    static bool ShowsLook(Renderer& button, const MaterialPtr& look) {
        const MaterialPtr& shown = button.GetSharedMaterial();
        return shown && look && shown->GetMainTexture() == look->GetMainTexture();
    }

    SlideshowPlayerScene* mScript = nullptr;
};

TEST_F(SlideshowPlayerTest, OpensOnTheFirstPhotoWithTheNextOneDue) {
    WriteShow(3);
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(OnView(), 1);
    EXPECT_EQ(mScript->Index(), 1);
    EXPECT_FALSE(mScript->IsPlaying());
    // The sphere shows the scene's one photo texture.
    auto* sphere = S().Find("Sphere")->GetComponent<Renderer>();
    EXPECT_EQ(sphere->GetSharedMaterial()->GetMainTexture(), mScript->GetTexture());
}

TEST_F(SlideshowPlayerTest, GazeRayAndReticleOnlyOutsideTheFingerDragMode) {
    struct Mode {
        int gyro, vr;
        bool gaze;
    };
    for (const Mode& m : {Mode{0, 0, false}, Mode{1, 0, true}, Mode{1, 1, true}}) {
        SCOPED_TRACE("gyro " + std::to_string(m.gyro) + " vr " + std::to_string(m.vr));
        E().GetSettings().SetInt(Constants::GYRO_MODE, m.gyro);
        E().GetSettings().SetInt(Constants::VR_MODE, m.vr);
        E().GetSettings().SetInt(Constants::GOGGLES_MODE, m.vr);
        // A new run that opens the player with these modes stored.
        ASSERT_TRUE(E().GetSettings().Save());
        StartEngine();
        RegisterAllScenes(E().Scenes());
        AppObject::movieURL() = mPackage->Dir().string();
        WriteShow(2, false);
        ASSERT_NE(Open(), nullptr);
        EXPECT_EQ(S().FindComponent<EyeRaycaster>(true)->IsEnabled(), m.gaze);
        EXPECT_EQ(S().Find("VRCameraUI/GUIReticle")->GetComponent<Reticle>()->GetAlpha(), m.gaze ? 1.0f : 0.0f);
    }
}

TEST_F(SlideshowPlayerTest, StepsBothWaysAndWraps) {
    WriteShow(5);
    ASSERT_NE(Open(), nullptr);
    std::vector<int> seen;
    for (int k = 0; k < 5; ++k) {
        Step("AfterButton");
        seen.push_back(OnView());
    }
    EXPECT_EQ(seen, (std::vector<int>{2, 3, 4, 5, 1}));
    seen.clear();
    for (int k = 0; k < 2; ++k) {
        Step("BeforeButton");
        seen.push_back(OnView());
    }
    EXPECT_EQ(seen, (std::vector<int>{5, 4}));
    Step("AfterButton");
    EXPECT_EQ(OnView(), 5);
}

TEST_F(SlideshowPlayerTest, AStepWaitsForItsPhotoAndQuickPressesAllCount) {
    WriteShow(5);
    ASSERT_NE(Open(), nullptr);
    // Every worker of the shared runner is held busy, so the photo cannot be decoded yet: a
    // tiny test photo otherwise decodes before the step awaits it.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::vector<JobResult<int>> blockers;
    for (std::size_t i = 0; i < JobRunner::Current().ThreadCount(); ++i) {
        auto block = [released] {
            released.wait();
            return 0;
        };
        blockers.push_back(RunJob(block, "blocker"));
    }
    Press("AfterButton");
    RunFrames(3);
    // The photo is still decoding: neither the sphere nor mIndex has moved yet.
    EXPECT_EQ(OnView(), 1);
    EXPECT_EQ(mScript->Index(), 1);
    Press("AfterButton");
    Press("AfterButton");
    release.set_value();
    ASSERT_TRUE(RunUntil([this] { return mScript->RunningTaskCount("ChangeTexture") == 0; }));
    EXPECT_EQ(OnView(), 4);
    EXPECT_EQ(mScript->Index(), 4);
}

TEST_F(SlideshowPlayerTest, ShowFadesToWhiteChangesUnderItAndWaitsTheSlideTime) {
    WriteShow(3);
    ASSERT_NE(Open(), nullptr);
    const float fade = mScript->mFadeTime;
    const float slide = mScript->mSlideTime;
    ASSERT_GT(fade, 0.1f);
    const double start = Now();
    Press("PlayControlButton");
    // Frames of the show: when each fade began and when each photo changed.
    std::vector<double> fadeOutStarts, fadeInStarts, changes;
    std::vector<float> opacityAtChange;
    float lastOpacity = Fade().Opacity();
    int lastPhoto = OnView();
    bool falling = false, rising = false;
    while (Now() < start + 2.0 + 2 * (fade + slide) + 0.5) {
        RunTimedFrame();
        const float opacity = Fade().Opacity();
        if (opacity > lastOpacity && !rising) {
            rising = true, falling = false;
            fadeOutStarts.push_back(Now());
        } else if (opacity < lastOpacity && !falling) {
            falling = true, rising = false;
            fadeInStarts.push_back(Now());
        }
        if (OnView() != lastPhoto) {
            changes.push_back(Now());
            opacityAtChange.push_back(opacity);
            lastPhoto = OnView();
        }
        lastOpacity = opacity;
    }
    const double frame = 1.0 / 60.0;
    ASSERT_GE(fadeOutStarts.size(), 2u);
    ASSERT_GE(changes.size(), 2u);
    ASSERT_GE(fadeInStarts.size(), 2u);
    EXPECT_EQ(Fade().FadeColour, glm::vec4(1.0f));
    // Nothing for the 2-second delay, then the view fades out to white.
    EXPECT_NEAR(fadeOutStarts[0], start + 2.0, 2 * frame);
    // The photo changes under the white, no sooner than the fade's end...
    EXPECT_GE(changes[0], start + 2.0 + fade - frame);
    EXPECT_LT(changes[0], start + 2.0 + fade + 0.5);
    EXPECT_NEAR(opacityAtChange[0], 1.0f, 0.05f);
    // ...and the view fades back in with it.
    EXPECT_NEAR(fadeInStarts[0], changes[0], 2 * frame);
    // The next step begins the slide time after that fade-in began, and shows photo 3.
    EXPECT_NEAR(fadeOutStarts[1], fadeInStarts[0] + slide, 2 * frame);
    EXPECT_GE(changes[1], fadeOutStarts[1] + fade - frame);
    EXPECT_EQ(OnView(), 3);
    EXPECT_TRUE(mScript->IsPlaying());
}

TEST_F(SlideshowPlayerTest, StopDuringTheDelayChangesNothing) {
    WriteShow(3);
    ASSERT_NE(Open(), nullptr);
    auto* play = S().Find("PlayControlButton")->GetComponent<Renderer>();
    Press("PlayControlButton");
    EXPECT_EQ(play->GetSharedMaterial(), mScript->mPlayMaterials[1]);
    RunFrames(60);
    Press("PlayControlButton");
    EXPECT_EQ(play->GetSharedMaterial(), mScript->mPlayMaterials[0]);
    float maxOpacity = 0.0f;
    for (int k = 0; k < 60 * 8; ++k) {
        RunFrames(1);
        maxOpacity = std::max(maxOpacity, Fade().Opacity());
    }
    EXPECT_EQ(maxOpacity, 0.0f);
    EXPECT_EQ(OnView(), 1);
    EXPECT_EQ(mScript->Index(), 1);
    EXPECT_FALSE(mScript->IsPlaying());
}

// Play, stop and play again within the 2-second delay: the stop ends the first delay, so one
// chain of steps runs, from the second press, and the photos change at the show's pace.
TEST_F(SlideshowPlayerTest, PlayStopPlayWithinTheDelayRunsOneChain) {
    for (const bool replay : {false, true}) {
        SCOPED_TRACE(replay ? "play, stop, play" : "play once");
        WriteShow(5, false);
        ASSERT_NE(Open(), nullptr);
        Press("PlayControlButton");
        if (replay) {
            RunFrames(57);
            Press("PlayControlButton");
            RunFrames(57);
            Press("PlayControlButton");
        }
        int changes = 0;
        int last = OnView();
        std::size_t mostTasks = 0;
        const double start = Now();
        // The chain changes the photo 3 s and 9 s after the last press.
        while (Now() < start + 10.5) {
            RunTimedFrame();
            if (OnView() != last) ++changes, last = OnView();
            mostTasks = std::max(mostTasks, mScript->RunningTaskCount("FastPlaySlideshow") +
                                                 mScript->RunningTaskCount("PlaySlideshow"));
        }
        EXPECT_EQ(changes, 2);
        EXPECT_EQ(OnView(), 3);
        EXPECT_EQ(mostTasks, 1u) << "one show at a time";
        EXPECT_EQ(mScript->RunningTaskCount("PlaySlideshow"), 1u);
    }
}

// A stop at any point of a step ends with a photo on view: a fade-out under way comes back in
// (the photo it was leaving), a fade-in finishes (the new photo); a manual step then shows its
// photo in the clear.
TEST_F(SlideshowPlayerTest, AStopDuringAFadeEndsWithAPhotoOnView) {
    struct Case {
        const char* when;
        double afterPlay;  // seconds from the press of play to the stop
        int photoAfterStop;
    };
    // The delay is 2 s, then 1 s of fade-out, the change, and 1 s of fade-in.
    for (const Case& c : {Case{"early in the fade-out", 2.2, 1}, Case{"late in the fade-out", 2.9, 1},
                          Case{"in the fade-in", 3.4, 2}, Case{"while the photo shows", 4.5, 2}}) {
        SCOPED_TRACE(c.when);
        WriteShow(4, false);
        ASSERT_NE(Open(), nullptr);
        ASSERT_EQ(mScript->mFadeTime, 1.0f);
        const double start = Now();
        Press("PlayControlButton");
        while (Now() < start + c.afterPlay) RunTimedFrame();
        Press("PlayControlButton");
        EXPECT_FALSE(mScript->IsPlaying());
        // Within one fade's time the view is clear again, and it stays clear.
        const double stopped = Now();
        while (Now() < stopped + 1.2) RunTimedFrame();
        EXPECT_EQ(Fade().Opacity(), 0.0f);
        EXPECT_FALSE(mScript->IsFading());
        EXPECT_EQ(OnView(), c.photoAfterStop);
        RunFrames(60 * 8);
        EXPECT_EQ(Fade().Opacity(), 0.0f);
        EXPECT_EQ(OnView(), c.photoAfterStop);
        Step("AfterButton");
        EXPECT_EQ(OnView(), c.photoAfterStop + 1);
        EXPECT_EQ(Fade().Opacity(), 0.0f);
    }
}

// The sound button's look says whether the music sounds, whichever button started or stopped
// it; the music is loaded silent and starts only with a press.
TEST_F(SlideshowPlayerTest, TheSoundButtonShowsWhetherTheMusicSounds) {
    WriteShow(2);
    ASSERT_NE(Open(), nullptr);
    ASSERT_TRUE(RunUntil([this] { return MusicLoaded(); }));
    RunFrames(10);
    EXPECT_FALSE(Audio().IsPlaying());  // loaded, not started
    auto* sound = S().Find("SoundButton")->GetComponent<Renderer>();
    auto* play = S().Find("PlayControlButton")->GetComponent<Renderer>();
    // Music that is halted (a stop, or a start again from its beginning) is counted here.
    static std::atomic<int> halts{0};
    halts = 0;
    Mix_ChannelFinished([](int) { ++halts; });
    struct Row {
        const char* press;
        bool sounds;  // the music plays and the sound button shows it on
        bool showRuns;
        bool halted;  // this press halted the music
    };
    const std::vector<Row> rows{
        {"SoundButton", true, false, false},
        {"SoundButton", false, false, true},
        {"PlayControlButton", true, true, false},
        {"PlayControlButton", false, false, true},  // the stop silences it, and says so
        {"SoundButton", true, false, false},
        {"PlayControlButton", true, true, false},  // the music plays on, not from its beginning
        {"SoundButton", false, true, true},        // silence while the show runs
        {"SoundButton", true, true, false},
        {"PlayControlButton", false, false, true},
        {"PlayControlButton", true, true, false},
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        SCOPED_TRACE("press " + std::to_string(i + 1) + ": " + r.press);
        const int haltsBefore = halts;
        Press(r.press);
        RunFrames(3);
        EXPECT_EQ(Audio().IsPlaying(), r.sounds);
        EXPECT_EQ(mScript->IsSoundOn(), r.sounds);
        EXPECT_TRUE(ShowsLook(*sound, mScript->mSoundMaterials[r.sounds ? 1 : 0]));
        EXPECT_EQ(mScript->IsPlaying(), r.showRuns);
        EXPECT_TRUE(ShowsLook(*play, mScript->mPlayMaterials[r.showRuns ? 1 : 0]));
        EXPECT_EQ(halts > haltsBefore, r.halted);
    }
    Mix_ChannelFinished(nullptr);
}

TEST_F(SlideshowPlayerTest, MusicLoadedAfterPlayStaysSilent) {
    WriteShow(2);
    LoadAndRun(Constants::SCENE_NAME_SLIDESHOW_PLAYER);
    mScript = S().FindComponent<SlideshowPlayerScene>();
    ASSERT_NE(mScript, nullptr);
    // Pressed in the scene's first frame, while the music is still loading.
    ASSERT_FALSE(MusicLoaded());
    Press("PlayControlButton");
    ASSERT_TRUE(RunUntil([this] { return MusicLoaded(); }));
    RunFrames(5);
    EXPECT_FALSE(Audio().IsPlaying());
    Press("SoundButton");
    EXPECT_TRUE(Audio().IsPlaying());
}

TEST_F(SlideshowPlayerTest, WithoutMusicTheButtonsStillWork) {
    WriteShow(2, false);
    ASSERT_NE(Open(), nullptr);
    Press("SoundButton");
    Press("PlayControlButton");
    EXPECT_TRUE(mScript->IsPlaying());
    EXPECT_FALSE(Audio().IsPlaying());
    EXPECT_FALSE(mScript->IsSoundOn()) << "no music sounds";
    EXPECT_EQ(Audio().GetClip(), nullptr);
}

TEST_F(SlideshowPlayerTest, BackButtonAndBackKeyLeaveToTheContentList) {
    for (bool key : {false, true}) {
        SCOPED_TRACE(key ? "back key" : "back button");
        WriteShow(2);
        AppObject::movieURL() = mPackage->Dir().string();
        ASSERT_NE(Open(), nullptr);
        if (key) {
            HoldBackKey(3);
        } else {
            Press("BackButton");
            RunFrames(2);
        }
        EXPECT_EQ(S().GetName(), Constants::SCENE_NAME_CONTENT);
        EXPECT_FALSE(AppObject::movieURL().has_value());
        EXPECT_EQ(AppObject::selectedContentDto(), nullptr);
    }
}

TEST_F(SlideshowPlayerTest, OnePhotoSteppedBothWaysKeepsShowingIt) {
    WriteShow(1);
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(mScript->Index(), 0);
    Step("BeforeButton");
    EXPECT_EQ(OnView(), 1);
    Step("AfterButton");
    Step("BeforeButton");
    EXPECT_EQ(OnView(), 1);
    EXPECT_EQ(mScript->Index(), 0);
}

TEST_F(SlideshowPlayerTest, AnEmptyShowStaysUsable) {
    mPackage->Write("Slideshow.json", R"([{"img":[]},{"musicName":"none.wav"}])");
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(OnView(), 0);
    for (const char* button : {"AfterButton", "BeforeButton", "PlayControlButton", "SoundButton"}) Press(button);
    RunFrames(60 * 5);
    EXPECT_EQ(OnView(), 0);
    EXPECT_EQ(Fade().Opacity(), 0.0f);
    Press("BackButton");
    RunFrames(2);
    EXPECT_EQ(S().GetName(), Constants::SCENE_NAME_CONTENT);
}

TEST_F(SlideshowPlayerTest, BrokenPackagesShowNothingAndLogWhy) {
    struct Case {
        const char* what;
        std::string manifest;
        std::string logged;
    };
    const std::vector<Case> cases{
        {"orderNumber 2.0", R"([{"img":[{"fileName":"p1.jpg","orderNumber":1},{"fileName":"p2.jpg","orderNumber":2.0}]}])",
         "orderNumber"},
        {"a name leaving the package", R"([{"img":[{"fileName":"../outside.jpg","orderNumber":1}]}])", "refused"},
        {"an absolute name", R"([{"img":[{"fileName":"/etc/outside.jpg","orderNumber":1}]}])", "refused"},
        {"a missing photo", R"([{"img":[{"fileName":"gone.jpg","orderNumber":1}]}])", "gone.jpg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mPackage->Photo(1);
        mPackage->Photo(2);
        // A photo right outside the package that a hostile name points at.
        PhotoPackage(mPackage->Dir().parent_path()).WriteBytes("outside.jpg", SolidJpeg(16, 8, PhotoColour(3)));
        mPackage->Write("Slideshow.json", c.manifest);
        Log::ClearHistory();
        ASSERT_NE(Open(), nullptr);
        EXPECT_EQ(OnView(), 0);
        EXPECT_EQ(mScript->Index(), 0);
        bool logged = false;
        for (const std::string& line : Log::History()) logged |= line.find(c.logged) != std::string::npos;
        EXPECT_TRUE(logged) << c.logged;
        Press("BackButton");
        RunFrames(2);
        EXPECT_EQ(S().GetName(), Constants::SCENE_NAME_CONTENT);
        AppObject::movieURL() = mPackage->Dir().string();
    }
}

// A photo that cannot be read: a manual step leaves the photo on view and the index; the show
// stops there, on the photo on view, out of the white, its music and the buttons' looks off.
TEST_F(SlideshowPlayerTest, AnUnreadablePhotoLeavesThePhotoAndStopsTheShow) {
    WriteShow(3);
    std::filesystem::remove(mPackage->Dir() / "p2.jpg");
    ASSERT_NE(Open(), nullptr);
    ASSERT_TRUE(RunUntil([this] { return MusicLoaded(); }));
    Step("AfterButton");
    EXPECT_EQ(OnView(), 1);
    EXPECT_EQ(mScript->Index(), 1);
    Press("PlayControlButton");
    ASSERT_TRUE(Audio().IsPlaying());
    RunFrames(60 * 10);
    EXPECT_EQ(OnView(), 1);
    EXPECT_EQ(mScript->Index(), 1);
    EXPECT_EQ(Fade().Opacity(), 0.0f);
    EXPECT_FALSE(mScript->IsPlaying());
    EXPECT_TRUE(ShowsLook(*S().Find("PlayControlButton")->GetComponent<Renderer>(), mScript->mPlayMaterials[0]));
    EXPECT_FALSE(Audio().IsPlaying());
    EXPECT_FALSE(mScript->IsSoundOn());
    EXPECT_TRUE(ShowsLook(*S().Find("SoundButton")->GetComponent<Renderer>(), mScript->mSoundMaterials[0]));
    EXPECT_EQ(mScript->RunningTaskCount("PlaySlideshow") + mScript->RunningTaskCount("FastPlaySlideshow"), 0u);
    // The next press starts the show again (and stops again at the same photo).
    Press("PlayControlButton");
    EXPECT_TRUE(mScript->IsPlaying());
}

// A photo of 40000×20000 pixels in a file of a few hundred kilobytes (3.2 GB decoded, which
// ended in bad_alloc) is refused from its header with a log line, as an unreadable photo: the
// photo before it stays.
TEST_F(SlideshowPlayerTest, APhotoTooLargeToDecodeIsRefusedAndThePhotoBeforeItStays) {
    WriteShow(3);
    const std::string bomb = HugePng(40000, 20000);
    mPackage->WriteBytes("p2.jpg", std::vector<std::uint8_t>(bomb.begin(), bomb.end()));
    ASSERT_NE(Open(), nullptr);
    Step("AfterButton");
    EXPECT_EQ(OnView(), 1);
    EXPECT_TRUE(Log::Contains("a PNG of 40000x20000 pixels is over the 8192x8192 (67 Mpx) that is decoded"));
}

}  // namespace
}  // namespace vr360::test
