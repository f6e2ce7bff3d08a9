#pragma once
// VideoPlayer: a component that plays a movie (a "file://" path or an http(s) stream) through
// libmpv and draws its frames into a texture that a renderer's material shows (the movie
// sphere). See VideoSource.h for the sources it opens; any other is refused with an error.
//
// Operations:
//   source         set in the scene, or with SetSource; with `playOnAwake` the player opens it
//                  and plays by itself once it has one (at its start step, or when set later).
//   Play()         starts playback, or resumes it; after Stop(), or at the end of the movie, it
//                  starts from the beginning.
//   Pause()        pauses; only while the player is prepared and playing. IsPaused() then holds.
//   Stop()         stops playback and closes the source.
//   isLooping      at the end the movie starts over by itself (the end event is still raised).
// Events, all raised from the player's per-frame step, on the main thread:
//   OnFirstFrameReady  once the first frame of an opened source is in the texture (again after
//                      each Stop/Play or source change, not when a loop starts over).
//   OnEnd              when playback reaches the end of the movie; one handler, assigning
//                      replaces the previous one.
//   OnError            when the source is refused, cannot be opened (missing file, unreachable
//                      stream) or cannot be decoded; with the reason, also in LastError().
//                      Errors and log lines show the source without user information or query.
//
// The texture: when the first frame is drawn, the target renderer's own material gets the
// frame texture as "_MainTex" (the renderer shows its own look until then). Without a GL context
// (headless runs) frames are decoded but not drawn; the first-frame event then comes when
// playback has started.
//
// Time: libmpv plays in wall-clock time, on its own threads; the events depend only on what mpv
// reports, never on how many frames have run, so fixed-step runs see them as soon as mpv has
// done its work.
//
// GL lifetime: the player releases its mpv render context, framebuffer and texture storage when
// the GL context announces its end (GpuContext), while the context is still current, and when
// it is destroyed. Playback then stops; Play() opens the source again in a new context.
//
// Threads: main thread only; libmpv's callbacks only set atomic flags. Owned by its scene
// object; the frame texture is shared with the materials that show it.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "engine/Event.h"
#include "engine/media/VideoFrameTarget.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Component.h"

namespace vr360 {

class MovieSession;
struct MovieNotice;

class VideoPlayer : public Component {
    VR360_CLONEABLE(VideoPlayer)
public:
    VideoPlayer();
    // A copy takes the settings (source, auto-play, looping, target, file root), not playback.
    VideoPlayer(const VideoPlayer& other);
    ~VideoPlayer() override;

    // Scene settings.
    bool playOnAwake = true;
    bool isLooping = false;
    Ref<MeshRenderer> targetRenderer;
    // With a root, "file://" sources must lie inside it (the downloads directory).
    std::filesystem::path fileRoot;

    const std::string& GetSource() const { return mSource; }
    // A new source closes the current one; with `playOnAwake` (once started) it opens at once.
    void SetSource(std::string url);

    void Play();
    void Pause();
    void Stop();
    // Moves playback to `seconds` from the start, while prepared (kept inside the movie when
    // its length is known, and never before the start).
    void Seek(double seconds);
    // The sound's volume, 0 to 100 (100 at first); kept across sources and sessions.
    int Volume() const { return mVolume; }
    void SetVolume(int percent);

    // The source is open and its video known (until Stop or an error).
    bool IsPrepared() const { return mState == State::Playing || mState == State::Paused; }
    bool IsPlaying() const { return mState == State::Playing; }
    bool IsPaused() const { return mState == State::Paused; }
    bool HasFirstFrame() const { return mFirstFrameShown; }
    // Seconds from the start of the movie as mpv reports it (a seek's target from the seek on).
    double Time() const { return mTime; }
    // The movie's length in seconds; 0 while unknown (not open yet, or a stream without one).
    double Duration() const { return mDuration; }
    // A stream waits for data (playback is held until enough has come).
    bool IsBuffering() const { return mBuffering; }
    // The video's size in pixels (0 until known).
    int VideoWidth() const { return mVideoWidth; }
    int VideoHeight() const { return mVideoHeight; }
    const std::string& LastError() const { return mLastError; }
    // The frame texture (none until the first frame).
    TexturePtr GetTexture() const { return mTarget.GetTexture(); }

    Event<VideoPlayer&> OnFirstFrameReady;
    CallbackField<std::function<void(VideoPlayer&)>> OnEnd;
    Event<VideoPlayer&, const std::string&> OnError;

    void VisitRefs(RefVisitor& visit) override { visit(targetRenderer); }
    void Start() override;
    void Update() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    enum class State { Idle, Opening, Playing, Paused, Failed };
    void Open();
    void Handle(const MovieNotice& notice);
    void DrawFrame();
    void ShowFirstFrame();
    void Fail(std::string reason);
    void CloseSession();
    void ListenForContextEnd();

    std::string mSource;
    std::string mShownSource;  // the source without credentials, for logs and errors
    State mState = State::Idle;
    std::unique_ptr<MovieSession> mSession;
    VideoFrameTarget mTarget;
    bool mStarted = false;
    bool mLoaded = false;         // mpv opened the file
    bool mAtEnd = false;          // playback stands at the end
    bool mFirstFrameShown = false;
    bool mErrorPending = false;   // OnError waits for the next per-frame step
    double mTime = 0.0;
    double mDuration = 0.0;
    bool mBuffering = false;
    bool mSeekPending = false;  // a seek whose end the session reports has not ended yet
    int mVolume = 100;
    int mVideoWidth = 0;
    int mVideoHeight = 0;
    std::string mLastError;
    int mContextListener = 0;
};

}  // namespace vr360
