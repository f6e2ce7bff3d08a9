#pragma once
// MpvSession: the desktop's movie session (MovieBackend.h), one libmpv player (client handle,
// and with a GL context a render context that draws into the frame texture). VideoPlayer drives
// it through the MovieSession interface; nothing else should.
//
// Drawing: on a GPU mpv draws each frame through GL into the texture's framebuffer. On a
// software rasteriser (Mesa's llvmpipe and the like) mpv's GL conversion pass over every pixel
// costs about 100 ms of CPU for a 4K frame, more than a frame lasts; there mpv's software
// renderer converts the frame to RGB in memory instead (SIMD code, a fraction of the cost), on
// a converter thread of the session's own, and the main thread only uploads the newest one.
//
// Threads: every method is for the main thread, with the GL context current when one exists.
// libmpv decodes and demuxes on its own threads; its callbacks (wakeup, render update) only set
// flags (and wake the converter), which TakeNotices() and RenderIfNew() read on the main thread.
// mpv's events are drained there, never handled on mpv's threads. The converter thread only
// renders into its own buffer and hands it over under a lock; ReleaseRenderer stops it.
//
// Lifetime: the render context must be freed while its GL context is current: ReleaseRenderer()
// does it (the player calls it when the GL context announces its end), and the destructor does
// it when still needed. After ReleaseRenderer the session draws nothing more.
//
// Options: software decoding without any hardware-decoder probing (quiet; see Create), decoder
// threads chosen by libmpv (all cores), TLS verification on with the system's CA file, a
// network time-out, no scripts, no user configuration, no external helpers (no youtube-dl), no
// terminal output; mpv's errors go to the log. A file stays open at its end (keep-open), so the
// end is a state the player sees.
//
// Failure: Create gives none with the reason when libmpv cannot start.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/media/MovieBackend.h"

struct mpv_handle;
struct mpv_render_context;

namespace vr360 {

class MpvSession : public MovieSession {
public:
    // `draw`: with a render context (a GL context must be current); otherwise video is decoded
    // but not drawn. `audio`: play the sound on the system's output, or discard it.
    // `memoryFrames`: on a software rasteriser, convert frames in memory (see the top).
    static std::unique_ptr<MpvSession> Create(bool draw, bool audio, bool memoryFrames, std::string& error);
    ~MpvSession() override;
    MpvSession(const MpvSession&) = delete;
    MpvSession& operator=(const MpvSession&) = delete;

    bool Draws() const override { return mRender != nullptr; }

    // Opens `target` (a local path or an http(s) URL) and plays it; `paused` opens it paused.
    // `protocols` is the list of FFmpeg protocols the demuxer may open for it.
    // mpv's log lines show the target as `shown` (without credentials).
    void Load(const std::string& target, const std::string& protocols, const std::string& shown) override;
    void Stop() override;
    void SetPaused(bool paused) override;
    void SeekTo(double seconds) override;
    void SetVolume(int percent) override;
    bool ReportsSeekEnd() const override { return true; }
    // After Loaded: whether the open file has a video track that plays.
    bool HasVideo() const override;

    // mpv's events since the last call, in order.
    std::vector<MovieNotice> TakeNotices() override;

    // Draws the newest frame into framebuffer `fbo`, whose colour is `texture` (of `width` x
    // `height`), when mpv has one that was not drawn yet; true when it drew. On a software
    // rasteriser mpv converts the frame in memory and it is uploaded into `texture` instead.
    // Restores the GL bindings and viewport it found.
    bool RenderIfNew(std::uint32_t fbo, std::uint32_t texture, int width, int height) override;
    // mpv converts frames in memory (software GL), not through GL.
    bool RendersInMemory() const override { return mSoftware; }
    void ReleaseRenderer() override;

private:
    MpvSession() = default;
    static void OnWakeup(void* self);
    static void OnRenderUpdate(void* self);
    // Software rendering: the converter thread draws each new frame into memory at the size
    // the main thread last asked for; UploadConverted puts the newest one into the texture.
    void ConvertFrames();
    bool UploadConverted(std::uint32_t texture, int width, int height);

    mpv_handle* mMpv = nullptr;
    std::string mTarget;
    std::string mShownTarget;
    mpv_render_context* mRender = nullptr;
    bool mSoftware = false;
    std::thread mConverter;
    std::mutex mFrameLock;  // guards the fields below
    std::condition_variable mFrameWake;
    bool mConverterStop = false;
    bool mConvertPending = false;  // mpv has a new frame for the converter
    int mConvertWidth = 0;
    int mConvertHeight = 0;
    std::vector<std::uint8_t> mConverted;  // the newest converted frame
    int mConvertedWidth = 0;
    int mConvertedHeight = 0;
    bool mConvertedNew = false;
    std::atomic<bool> mEventsPending{true};
    std::atomic<bool> mFramePending{false};
};

}  // namespace vr360
