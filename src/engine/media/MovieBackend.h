#pragma once
// MovieBackend: what plays the engine's movies, one implementation a platform (desktop: libmpv,
// MpvSession; browser: an HTML <video> element). VideoPlayer is its one user: it asks the
// current engine's backend (Movies()) for a session, loads a file or a stream into it, reads
// its notices once a frame and has it draw each new frame into the sphere's texture.
//
// Threads: every call is for the main thread, with the GL context current when one exists. A
// backend decodes on threads of its own; what they find reaches the main thread only as
// notices (TakeNotices) and new frames (RenderIfNew), both read there.
// Ownership: the engine owns its backend; the caller owns each session it creates. A session
// that draws must let go of its GL objects while the context is current: ReleaseRenderer (on
// the GL context's end) or its destructor does that. After ReleaseRenderer it draws nothing.
// Failures: Create gives none with the reason when the player cannot start; a file or stream
// that cannot be opened or played is an Error notice whose text says why. Nothing here throws.
//
// Section index: MovieNotice, MovieSession, MovieBackend, Movies().

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vr360 {

class Engine;

// What a session tells its player, in order.
struct MovieNotice {
    enum class Kind {
        StartedLoading,  // a file is being opened
        Loaded,          // the file is open and playback starts
        Error,           // the file could not be opened or played; `text` says why
        Ended,           // the file ended and was unloaded (not with keep-open)
        EofReached,      // `flag`: playback stands at the end of the file
        Size,            // the display size of the video: `width` x `height`
        Time,            // the playback position: `seconds`
        Restarted,       // playback (re)started after a load or seek
        Duration,        // the length of the file: `seconds`, 0 while unknown (a live stream)
        Buffering,       // `flag`: playback waits for data of a stream
    };
    explicit MovieNotice(Kind what, std::string why = {}) : kind(what), text(std::move(why)) {}
    Kind kind;
    std::string text;
    bool flag = false;
    int width = 0;
    int height = 0;
    double seconds = 0.0;
};

class MovieSession {
public:
    virtual ~MovieSession() = default;

    // Whether frames are drawn (the session was created with `draw`).
    virtual bool Draws() const = 0;
    // Opens `target` (a local path or an http(s) URL) and plays it. `protocols` is the list of
    // protocols its demuxer may open for it (a backend that opens only what the browser fetches
    // may ignore it). Log lines show the target as `shown` (without credentials).
    virtual void Load(const std::string& target, const std::string& protocols, const std::string& shown) = 0;
    virtual void Stop() = 0;
    virtual void SetPaused(bool paused) = 0;
    virtual void SeekTo(double seconds) = 0;
    // The sound's volume, 0 (silent) to 100 (as recorded). A backend without a volume of its
    // own ignores it.
    virtual void SetVolume(int /*percent*/) {}
    // Whether every SeekTo is followed by a Restarted notice once playback stands at the new
    // place (a backend that does not say so is not waited for).
    virtual bool ReportsSeekEnd() const { return false; }
    // After Loaded: whether the open file has a video track that plays.
    virtual bool HasVideo() const = 0;
    // The notices since the last call, in order.
    virtual std::vector<MovieNotice> TakeNotices() = 0;
    // Draws the newest frame into framebuffer `fbo`, whose colour is `texture` (of `width` x
    // `height`), when there is one that was not drawn yet; true when it drew. Restores the GL
    // bindings and viewport it found.
    virtual bool RenderIfNew(std::uint32_t fbo, std::uint32_t texture, int width, int height) = 0;
    // Frames are converted in memory and uploaded, not drawn through GL.
    virtual bool RendersInMemory() const = 0;
    virtual void ReleaseRenderer() = 0;
};

class MovieBackend {
public:
    virtual ~MovieBackend() = default;
    // `draw`: frames go into a texture (a GL context must be current); otherwise video is
    // decoded but not drawn. `audio`: the sound plays on the system's output, or is discarded.
    virtual std::unique_ptr<MovieSession> Create(bool draw, bool audio, std::string& error) = 0;
    // On a software rasteriser a backend may convert frames in memory (the default); off,
    // sessions created later draw through GL there too (to test the GL path without a GPU). A
    // backend without that choice ignores it.
    virtual void SetMemoryFramesOnSoftwareGl(bool /*allowed*/) {}
};

// The platform's movie backend (desktop: MpvSession.cpp).
std::unique_ptr<MovieBackend> MakeMovieBackend();

// The current engine's movie backend (main thread), made on first use.
MovieBackend& Movies();
MovieBackend& Movies(Engine& engine);

}  // namespace vr360
