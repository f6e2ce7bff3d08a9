#pragma once
// MpvSession: one libmpv player (client handle, and with a GL context a render context that
// draws into a framebuffer). VideoPlayer drives it; nothing else should.
//
// Threads: every method is for the main thread, with the GL context current when one exists.
// libmpv decodes and demuxes on its own threads; its callbacks (wakeup, render update) only set
// atomic flags, which TakeNotices() and RenderIfNew() read on the main thread. mpv's events are
// drained there, never handled on mpv's threads.
//
// Lifetime: the render context must be freed while its GL context is current: ReleaseRenderer()
// does it (the player calls it when the GL context announces its end), and the destructor does
// it when still needed. After ReleaseRenderer the session draws nothing more.
//
// Options: software decoding without any hardware-decoder probing (quiet; see Create), decoder
// threads chosen by libmpv (all cores), TLS verification on with the system's CA file, a
// network time-out, no scripts, no user configuration, no external helpers (no youtube-dl), no
// terminal output; mpv's errors go to the log. A file stays open at its end (keep-open), so the end is a state the player sees.
//
// Failure: Create gives none with the reason when libmpv cannot start.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct mpv_handle;
struct mpv_render_context;

namespace vr360 {

struct MpvNotice {
    enum class Kind {
        StartedLoading,  // a file is being opened
        Loaded,          // the file is open and playback starts
        Error,           // the file could not be opened or played; `text` says why
        Ended,           // the file ended and was unloaded (not with keep-open)
        EofReached,      // `flag`: playback stands at the end of the file
        Size,            // the display size of the video: `width` x `height`
        Time,            // the playback position: `seconds`
        Restarted,       // playback (re)started after a load or seek
    };
    explicit MpvNotice(Kind what, std::string why = {}) : kind(what), text(std::move(why)) {}
    Kind kind;
    std::string text;
    bool flag = false;
    int width = 0;
    int height = 0;
    double seconds = 0.0;
};

class MpvSession {
public:
    // `draw`: with a render context (a GL context must be current); otherwise video is decoded
    // but not drawn. `audio`: play the sound on the system's output, or discard it.
    static std::unique_ptr<MpvSession> Create(bool draw, bool audio, std::string& error);
    ~MpvSession();
    MpvSession(const MpvSession&) = delete;
    MpvSession& operator=(const MpvSession&) = delete;

    bool Draws() const { return mRender != nullptr; }

    // Opens `target` (a local path or an http(s) URL) and plays it; `paused` opens it paused.
    // `protocols` is the list of FFmpeg protocols the demuxer may open for it.
    // mpv's log lines show the target as `shown` (without credentials).
    void Load(const std::string& target, const std::string& protocols, const std::string& shown);
    void Stop();
    void SetPaused(bool paused);
    void SeekTo(double seconds);
    // After Loaded: whether the open file has a video track that plays.
    bool HasVideo() const;

    // mpv's events since the last call, in order.
    std::vector<MpvNotice> TakeNotices();

    // Draws the newest frame into framebuffer `fbo` (of `width` x `height`) when mpv has one
    // that was not drawn yet; true when it drew. Restores the GL framebuffer binding and
    // viewport it found.
    bool RenderIfNew(std::uint32_t fbo, int width, int height);
    void ReleaseRenderer();

private:
    MpvSession() = default;
    static void OnWakeup(void* self);
    static void OnRenderUpdate(void* self);

    mpv_handle* mMpv = nullptr;
    std::string mTarget;
    std::string mShownTarget;
    mpv_render_context* mRender = nullptr;
    std::atomic<bool> mEventsPending{true};
    std::atomic<bool> mFramePending{false};
};

}  // namespace vr360
