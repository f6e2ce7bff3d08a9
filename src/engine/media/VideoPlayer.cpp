#include "engine/media/VideoPlayer.h"

#include <algorithm>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/media/AudioDevice.h"
#include "engine/media/MovieBackend.h"
#include "engine/media/VideoSource.h"
#include "engine/render/GpuContext.h"

namespace vr360 {

VideoPlayer::VideoPlayer() = default;

VideoPlayer::VideoPlayer(const VideoPlayer& other)
    : Component(other),
      playOnAwake(other.playOnAwake),
      isLooping(other.isLooping),
      targetRenderer(other.targetRenderer),
      fileRoot(other.fileRoot),
      mSource(other.mSource) {}

VideoPlayer::~VideoPlayer() { CloseSession(); }

void VideoPlayer::SetSource(std::string url) {
    if (url == mSource) return;
    Stop();
    mSource = std::move(url);
    if (mStarted && playOnAwake && !mSource.empty()) Open();
}

void VideoPlayer::Start() {
    mStarted = true;
    if (playOnAwake && !mSource.empty()) Open();
}

void VideoPlayer::Play() {
    switch (mState) {
        case State::Idle:
        case State::Failed: Open(); break;
        case State::Opening: break;
        case State::Playing:
        case State::Paused:
            if (mAtEnd) {
                mAtEnd = false;
                mSession->SeekTo(0.0);
            }
            mSession->SetPaused(false);
            mState = State::Playing;
            break;
    }
}

void VideoPlayer::Pause() {
    if (mState != State::Playing) return;
    mSession->SetPaused(true);
    mState = State::Paused;
}

void VideoPlayer::Stop() {
    if (mSession && mState != State::Idle) mSession->Stop();
    mState = State::Idle;
    mLoaded = false;
    mAtEnd = false;
    mFirstFrameShown = false;
    mErrorPending = false;
    mTime = 0.0;
    mDuration = 0.0;
    mBuffering = false;
    mSeekPending = false;
}

void VideoPlayer::Seek(double seconds) {
    if (!IsPrepared()) return;
    mAtEnd = false;
    double to = std::max(0.0, seconds);
    if (mDuration > 0.0) to = std::min(to, mDuration);
    mSession->SeekTo(to);
    // The time reads the target until mpv reports from there, so that a second skip before
    // that report goes on from the first one's target. Reports of the old place still on their
    // way are not taken meanwhile (the elapsed time jumped back for a frame or two, and a skip
    // made then went from there).
    mTime = to;
    mSeekPending = mSession->ReportsSeekEnd();
}

void VideoPlayer::SetVolume(int percent) {
    mVolume = std::clamp(percent, 0, 100);
    if (mSession) mSession->SetVolume(mVolume);
}

void VideoPlayer::Open() {
    Stop();
    const VideoSourceCheck check = CheckVideoSource(mSource, fileRoot);
    mShownSource = check.shown;
    if (!check.accepted) return Fail(check.error);
    if (!mSession) {
        std::string error;
        mSession = Movies().Create(GpuContext::IsAlive(), AudioDevice::OutputsSound(), error);
        if (!mSession) return Fail(error);
        ListenForContextEnd();
        mSession->SetVolume(mVolume);
    }
    mLastError.clear();
    mErrorPending = false;
    mState = State::Opening;
    mSession->Load(check.target, check.protocols, check.shown);
}

void VideoPlayer::Update() {
    if (mErrorPending) {
        // Raised here, not where the failure was found (a source refused in a start step), so
        // that every component of the scene has subscribed by then.
        mErrorPending = false;
        const std::string reason = mLastError;
        OnError.Raise(*this, reason);
    }
    if (!mSession) return;
    // The movie's frames and notices (its first frame, its end) come from its own threads,
    // paused or playing.
    Engine::Current().RequestFrame();
    MovieSession* session = mSession.get();
    for (const MovieNotice& notice : session->TakeNotices()) {
        Handle(notice);
        // A handler may have closed the session (a scene change destroying this player).
        if (mSession.get() != session) return;
    }
    DrawFrame();
}

void VideoPlayer::Handle(const MovieNotice& notice) {
    switch (notice.kind) {
        case MovieNotice::Kind::StartedLoading: break;
        case MovieNotice::Kind::Loaded:
            if (mState != State::Opening) break;
            if (!mSession->HasVideo()) return Fail("it has no video that can be decoded");
            mLoaded = true;
            mState = State::Playing;
            break;
        case MovieNotice::Kind::Error:
            if (mState == State::Opening || IsPrepared()) Fail(notice.text);
            break;
        case MovieNotice::Kind::Ended:
        case MovieNotice::Kind::EofReached: {
            const bool atEnd = notice.kind == MovieNotice::Kind::Ended || notice.flag;
            if (!atEnd) {
                mAtEnd = false;
                break;
            }
            if (!IsPrepared() || mAtEnd) break;
            mAtEnd = true;
            Log::Info(std::string("VideoPlayer: \"") + mShownSource + "\" reached its end" +
                      (notice.kind == MovieNotice::Kind::Ended ? " (the file was closed)" : ""));
            if (OnEnd) {
                // Kept: the handler may assign another one while it runs.
                const auto handler = OnEnd.Get();
                handler(*this);
            }
            if (isLooping && IsPrepared() && mAtEnd) {
                mAtEnd = false;
                if (notice.kind == MovieNotice::Kind::Ended) {
                    Open();
                } else {
                    mSession->SeekTo(0.0);
                    mSession->SetPaused(mState == State::Paused);
                }
            }
            break;
        }
        case MovieNotice::Kind::Size:
            mVideoWidth = notice.width;
            mVideoHeight = notice.height;
            break;
        case MovieNotice::Kind::Time:
            if (IsPrepared() && !mSeekPending) mTime = notice.seconds;
            break;
        case MovieNotice::Kind::Duration:
            if (mState == State::Opening || IsPrepared()) mDuration = notice.seconds > 0.0 ? notice.seconds : 0.0;
            break;
        case MovieNotice::Kind::Buffering:
            mBuffering = notice.flag && (mState == State::Opening || IsPrepared());
            break;
        case MovieNotice::Kind::Restarted:
            mSeekPending = false;
            // Headless there is nothing to draw: playback running is the first frame.
            if (!mSession->Draws() && mLoaded && !mFirstFrameShown) ShowFirstFrame();
            break;
    }
}

void VideoPlayer::DrawFrame() {
    if (!mSession->Draws() || !mLoaded || mVideoWidth <= 0 || mVideoHeight <= 0) return;
    const TexturePtr before = mTarget.GetTexture();
    if (!mTarget.Prepare(mVideoWidth, mVideoHeight)) return;
    if (!mSession->RenderIfNew(mTarget.Framebuffer(), mTarget.GetTexture()->GlName(), mTarget.Width(), mTarget.Height())) return;
    // GL wrote the pixels, not the texture's own upload: say so, or a window that skips
    // unchanged frames would keep showing the old picture.
    mTarget.GetTexture()->MarkContentChanged();
    if (!mFirstFrameShown) {
        ShowFirstFrame();
    } else if (mTarget.GetTexture() != before) {
        // The video changed size: the material shows the new texture.
        if (MeshRenderer* renderer = targetRenderer.Get()) renderer->GetMaterial()->SetMainTexture(mTarget.GetTexture());
    }
}

void VideoPlayer::ShowFirstFrame() {
    mFirstFrameShown = true;
    if (MeshRenderer* renderer = targetRenderer.Get(); renderer && mTarget.GetTexture()) {
        renderer->GetMaterial()->SetMainTexture(mTarget.GetTexture());
    }
    OnFirstFrameReady.Raise(*this);
}

void VideoPlayer::Fail(std::string reason) {
    // One failure, one event: a second one before the event ran replaces the first's text.
    if (mSession && mState != State::Idle) mSession->Stop();
    mState = State::Failed;
    mLoaded = false;
    mAtEnd = false;
    mLastError = "cannot play \"" + mShownSource + "\": " + reason;
    Log::Info("VideoPlayer: " + mLastError);
    mErrorPending = true;
}

void VideoPlayer::OnDisable() { Stop(); }

void VideoPlayer::OnDestroy() { CloseSession(); }

void VideoPlayer::CloseSession() {
    if (mContextListener != 0) {
        GpuContext::RemoveEndingListener(mContextListener);
        mContextListener = 0;
    }
    mSession.reset();
    mTarget.Release();
    mState = State::Idle;
    mLoaded = false;
    mAtEnd = false;
}

void VideoPlayer::ListenForContextEnd() {
    if (mContextListener != 0 || !mSession->Draws()) return;
    // The listener is removed by CloseSession, which the destructor runs, so `this` is alive
    // whenever it runs.
    mContextListener = GpuContext::AddEndingListener([this] {
        mContextListener = 0;
        CloseSession();
    });
}

}  // namespace vr360
