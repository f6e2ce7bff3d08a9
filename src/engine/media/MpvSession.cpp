/*
 * Runs a movie in a libmpv core and brings its events and frames to the main thread. Create sets
 * the options, starts the core, observes properties and makes a render context. libmpv's callbacks
 * only raise flags: OnWakeup for TakeNotices, which drains the event queue, and OnRenderUpdate for
 * whoever draws. That is RenderIfNew itself on the GL path; on a software rasteriser a converter
 * thread runs ConvertFrames and UploadConverted copies its result into the texture, with
 * mFrameLock guarding what the two share.
 */
#include "engine/media/MpvSession.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <mpv/client.h>
#include <mpv/render_gl.h>

#include <algorithm>
#include <array>
#include <filesystem>

#include "engine/Log.h"
#include "engine/media/MpvLibrary.h"
#include "engine/render/SoftwareGl.h"

namespace vr360 {
namespace {

constexpr const char* kNetworkTimeoutSeconds = "15";

// Passed to mpv_observe_property and handed back as reply_userdata, by which TakeNotices tells the
// properties apart.
enum PropertyId : std::uint64_t { kWidth = 1, kHeight, kEofReached, kPlaybackTime, kDuration, kPausedForCache };

// The system's CA bundle, where the common distributions keep it.
std::string SystemCaFile() {
    static const std::array<const char*, 4> kCandidates = {
        "/etc/ssl/certs/ca-certificates.crt", "/etc/pki/tls/certs/ca-bundle.crt", "/etc/ssl/cert.pem",
        "/etc/ssl/ca-bundle.pem"};
    // With an error code given, a path that cannot be examined counts as no file instead of
    // throwing.
    std::error_code ignored;
    for (const char* path : kCandidates) {
        if (std::filesystem::is_regular_file(path, ignored)) return path;
    }
    return {};
}

void* GetProcAddress(void*, const char* name) { return SDL_GL_GetProcAddress(name); }

// libmpv's functions, loaded by the first session's Create (which fails when it cannot be).
const MpvApi& Api() {
    std::string unused;
    // Not null here: Create goes on only after Mpv has succeeded, and that result holds for the
    // whole process.
    return *Mpv(unused);
}

// The desktop's movie backend: a libmpv session a movie.
class MpvBackend : public MovieBackend {
public:
    std::unique_ptr<MovieSession> Create(bool draw, bool audio, std::string& error) override {
        return MpvSession::Create(draw, audio, mMemoryFrames, error);
    }
    void SetMemoryFramesOnSoftwareGl(bool allowed) override { mMemoryFrames = allowed; }

private:
    bool mMemoryFrames = true;
};

}  // namespace

std::unique_ptr<MovieBackend> MakeMovieBackend() { return std::make_unique<MpvBackend>(); }

std::unique_ptr<MpvSession> MpvSession::Create(bool draw, bool audio, bool memoryFrames, std::string& error) {
    // Must come first, since everything below calls through Api().
    if (!Mpv(error)) return nullptr;
    // Owned from here on, so each early return runs the destructor, which frees what has been made
    // so far.
    std::unique_ptr<MpvSession> session(new MpvSession());
    session->mMpv = Api().mpv_create();
    if (!session->mMpv) {
        error = "libmpv could not start";
        return nullptr;
    }
    mpv_handle* mpv = session->mMpv;
    const std::string caFile = SystemCaFile();
    // Applied before mpv_initialize, because some of them, such as config and load-scripts, have
    // their effect during start-up. idle keeps the core running while no file is loaded, so one
    // session can take several Load calls; keep-open holds a movie at its end instead of unloading
    // it, which TakeNotices then reports as EofReached.
    const std::pair<const char*, std::string> options[] = {
        {"config", "no"},
        {"terminal", "no"},
        {"load-scripts", "no"},
        {"ytdl", "no"},
        {"osc", "no"},
        {"input-default-bindings", "no"},
        {"input-vo-keyboard", "no"},
        {"idle", "yes"},
        {"keep-open", "yes"},
        {"vo", draw ? "libmpv" : "null"},
        {"ao", audio ? "" : "null"},
        // Software decoding, and no hardware decoder interop loaded with the render context. We
        // hand mpv no window-system display, so the zero-copy interops cannot work here anyway;
        // probing for them (and for the copy-back decoders) only cost start-up time and printed
        // "Cannot load libcuda.so.1" on every machine without NVIDIA's driver. libavcodec's
        // threaded H.264 decoding keeps well ahead of 4K at 30 frames a second on a desktop CPU.
        {"hwdec", "no"},
        {"gpu-hwdec-interop", "no"},
        {"vd-lavc-threads", "0"},
        {"tls-verify", "yes"},
        {"tls-ca-file", caFile},
        {"network-timeout", kNetworkTimeoutSeconds},
        {"load-unsafe-playlists", "no"},
        {"sub-auto", "no"},
        {"audio-file-auto", "no"},
    };
    for (const auto& [name, value] : options) {
        // An empty value leaves mpv's own default in place, as for tls-ca-file when no bundle was
        // found.
        if (value.empty()) continue;
        // A refused option is only logged; the session starts without it.
        if (Api().mpv_set_option_string(mpv, name, value.c_str()) < 0) Log::Info(std::string("mpv: option ") + name + " not taken");
    }
    if (caFile.empty()) Log::Error("mpv: no system CA file found; https streams will not verify");
    Api().mpv_request_log_messages(mpv, "error");
    if (const int status = Api().mpv_initialize(mpv); status < 0) {
        error = std::string("libmpv could not start: ") + Api().mpv_error_string(status);
        return nullptr;
    }
    // Observed before any file is loaded, so that the first file's values are reported too. Each
    // observation also names the format in which TakeNotices reads the data: int64, int flag or
    // double.
    Api().mpv_observe_property(mpv, kWidth, "dwidth", MPV_FORMAT_INT64);
    Api().mpv_observe_property(mpv, kHeight, "dheight", MPV_FORMAT_INT64);
    Api().mpv_observe_property(mpv, kEofReached, "eof-reached", MPV_FORMAT_FLAG);
    Api().mpv_observe_property(mpv, kPlaybackTime, "playback-time", MPV_FORMAT_DOUBLE);
    Api().mpv_observe_property(mpv, kDuration, "duration", MPV_FORMAT_DOUBLE);
    Api().mpv_observe_property(mpv, kPausedForCache, "paused-for-cache", MPV_FORMAT_FLAG);
    // libmpv keeps this raw pointer. It stays good when the unique_ptr is moved, as the object
    // itself does not move, and the destructor removes the callback before the object goes.
    Api().mpv_set_wakeup_callback(mpv, &MpvSession::OnWakeup, session.get());

    if (draw && memoryFrames && IsSoftwareGl()) {
        // On a software rasteriser mpv's GL conversion pass over every pixel of a 4K frame is
        // the whole cost of playback; mpv's own software renderer converts in SIMD code for a
        // fraction of it, and the frame is then uploaded into the texture (RenderIfNew).
        mpv_render_param params[] = {
            {MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_SW)},
            {MPV_RENDER_PARAM_INVALID, nullptr},
        };
        if (Api().mpv_render_context_create(&session->mRender, mpv, params) >= 0) {
            // Set before the update callback is installed, because OnRenderUpdate chooses its path
            // by it.
            session->mSoftware = true;
            MpvSession* self = session.get();
            // The thread uses mRender, so it starts only once the context exists, and
            // ReleaseRenderer joins it before freeing that context.
            self->mConverter = std::thread([self] { self->ConvertFrames(); });
            Api().mpv_render_context_set_update_callback(self->mRender, &MpvSession::OnRenderUpdate, self);
            return session;
        }
        // Leaves nothing for ReleaseRenderer to free; control goes on to the GL path below.
        session->mRender = nullptr;
        Log::Info("mpv: no software renderer; drawing through GL");
    }
    if (draw) {
        mpv_opengl_init_params glInit{&GetProcAddress, nullptr};
        int advanced = 0;
        mpv_render_param params[] = {
            {MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_OPENGL)},
            {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &glInit},
            {MPV_RENDER_PARAM_ADVANCED_CONTROL, &advanced},
            {MPV_RENDER_PARAM_INVALID, nullptr},
        };
        if (const int status = Api().mpv_render_context_create(&session->mRender, mpv, params); status < 0) {
            error = std::string("libmpv cannot draw with this GL context: ") + Api().mpv_error_string(status);
            // The session is dropped on return, and its destructor must find no render context to
            // free.
            session->mRender = nullptr;
            return nullptr;
        }
        Api().mpv_render_context_set_update_callback(session->mRender, &MpvSession::OnRenderUpdate, session.get());
    }
    return session;
}

// The render context must be freed before the core it belongs to. This also runs for a session
// that Create gave up half-way, when either may be null.
MpvSession::~MpvSession() {
    ReleaseRenderer();
    if (mMpv) {
        // Removed first, so that libmpv's threads no longer write into this object while the core
        // shuts down.
        Api().mpv_set_wakeup_callback(mMpv, nullptr, nullptr);
        Api().mpv_terminate_destroy(mMpv);
    }
}

void MpvSession::ReleaseRenderer() {
    if (!mRender) return;
    // Taking the callback away comes before all else: after it no libmpv thread touches the flags,
    // and the converter can be ended in peace.
    Api().mpv_render_context_set_update_callback(mRender, nullptr, nullptr);
    // Only the software path has a converter. It calls into mRender without holding a lock, so it
    // must have ended before the context is freed.
    if (mConverter.joinable()) {
        {
            // Changed under the lock, or the converter could test its condition just before the
            // change, then miss the notify and sleep on while join waits for ever.
            std::lock_guard<std::mutex> lock(mFrameLock);
            mConverterStop = true;
        }
        mFrameWake.notify_all();
        mConverter.join();
    }
    Api().mpv_render_context_free(mRender);
    // Makes a second call do nothing, such as the destructor's after an earlier release, and
    // RenderIfNew return false.
    mRender = nullptr;
}

// Runs on a thread of libmpv's choosing, where its client functions must not be called, so the
// events are left for TakeNotices to fetch.
void MpvSession::OnWakeup(void* self) { static_cast<MpvSession*>(self)->mEventsPending.store(true, std::memory_order_release); }

// Called from libmpv like OnWakeup and bound by the same rule: it notes that a frame may be due,
// and the drawing happens elsewhere.
void MpvSession::OnRenderUpdate(void* self) {
    auto* session = static_cast<MpvSession*>(self);
    if (session->mSoftware) {
        {
            std::lock_guard<std::mutex> lock(session->mFrameLock);
            session->mConvertPending = true;
        }
        session->mFrameWake.notify_one();
        return;
    }
    session->mFramePending.store(true, std::memory_order_release);
}

void MpvSession::Load(const std::string& target, const std::string& protocols, const std::string& shown) {
    // Both are kept for TakeNotices, which puts the shown form in place of the real one in mpv's
    // log lines.
    mTarget = target;
    mShownTarget = shown;
    // Which protocols FFmpeg may open is set per file: a stream may not reach local files, a
    // local file may not reach the network.
    const std::string lavf = "protocol_whitelist=[" + protocols + "]";
    if (const int status = Api().mpv_set_property_string(mMpv, "demuxer-lavf-o", lavf.c_str()); status < 0) {
        Log::Error(std::string("mpv: cannot limit the demuxer's protocols: ") + Api().mpv_error_string(status));
    }
    // mpv's pause setting outlasts a file, and keep-open sets it at a movie's end, so without this
    // the next movie could open standing still.
    Api().mpv_set_property_string(mMpv, "pause", "no");
    // The target is an argument of its own, so spaces and quotes in it need no escaping; the null
    // ends the list.
    const char* command[] = {"loadfile", target.c_str(), "replace", nullptr};
    if (const int status = Api().mpv_command(mMpv, command); status < 0) {
        Log::Error(std::string("mpv: loadfile refused: ") + Api().mpv_error_string(status));
    }
}

void MpvSession::Stop() {
    const char* command[] = {"stop", nullptr};
    Api().mpv_command(mMpv, command);
}

void MpvSession::SetPaused(bool paused) { Api().mpv_set_property_string(mMpv, "pause", paused ? "yes" : "no"); }

void MpvSession::SeekTo(double seconds) {
    const std::string position = std::to_string(seconds);
    // "absolute" counts from the start of the movie, and "exact" decodes up to the very position
    // instead of stopping at a keyframe near it.
    const char* command[] = {"seek", position.c_str(), "absolute+exact", nullptr};
    // Sent without waiting, so that a slow seek does not hold up the main thread. TakeNotices
    // passes over the reply; the end of the seek shows as Restarted.
    Api().mpv_command_async(mMpv, 0, command);
}

void MpvSession::SetVolume(int percent) {
    const std::string volume = std::to_string(std::clamp(percent, 0, 100));
    Api().mpv_set_property_string(mMpv, "volume", volume.c_str());
}

bool MpvSession::HasVideo() const {
    char* vid = Api().mpv_get_property_string(mMpv, "vid");
    // vid is the number of the chosen track, or "no" for none; a property that cannot be read
    // counts as none too.
    const bool has = vid && std::string(vid) != "no";
    Api().mpv_free(vid);
    return has;
}

std::vector<MovieNotice> MpvSession::TakeNotices() {
    std::vector<MovieNotice> notices;
    // Cleared before the queue is drained: an event that arrives meanwhile raises the flag again
    // and costs at most one empty round. Cleared afterwards, it could wipe out the sign of an
    // event not yet read.
    if (!mEventsPending.exchange(false, std::memory_order_acq_rel)) return notices;
    while (true) {
        // A timeout of 0 returns at once. The event and its data last only until the next call, so
        // what is needed is copied into the notice.
        mpv_event* event = Api().mpv_wait_event(mMpv, 0);
        if (event->event_id == MPV_EVENT_NONE) break;
        switch (event->event_id) {
            case MPV_EVENT_START_FILE: notices.emplace_back(MovieNotice::Kind::StartedLoading); break;
            case MPV_EVENT_FILE_LOADED: notices.emplace_back(MovieNotice::Kind::Loaded); break;
            case MPV_EVENT_PLAYBACK_RESTART: notices.emplace_back(MovieNotice::Kind::Restarted); break;
            // A file that ends because of Stop or a new Load has another reason than these two and
            // gives no notice.
            case MPV_EVENT_END_FILE: {
                const auto* end = static_cast<mpv_event_end_file*>(event->data);
                if (end->reason == MPV_END_FILE_REASON_ERROR) {
                    notices.emplace_back(MovieNotice::Kind::Error, Api().mpv_error_string(end->error));
                } else if (end->reason == MPV_END_FILE_REASON_EOF) {
                    notices.emplace_back(MovieNotice::Kind::Ended);
                }
                break;
            }
            case MPV_EVENT_PROPERTY_CHANGE: {
                const auto* property = static_cast<mpv_event_property*>(event->data);
                // A property without a value comes with no data. For the size and the duration
                // that is news, told as 0 x 0 and 0 seconds; the others are skipped.
                if (property->format == MPV_FORMAT_NONE || !property->data) {
                    if (event->reply_userdata == kWidth || event->reply_userdata == kHeight) {
                        notices.emplace_back(MovieNotice::Kind::Size);
                    } else if (event->reply_userdata == kDuration) {
                        notices.emplace_back(MovieNotice::Kind::Duration);  // unknown again
                    }
                    break;
                }
                switch (event->reply_userdata) {
                    case kWidth:
                    case kHeight: {
                        MovieNotice notice(MovieNotice::Kind::Size);
                        std::int64_t w = 0, h = 0;
                        // Either dimension's event reads both, so a notice holds a pair and not
                        // one number alone. A change of both gives two notices, and a value that
                        // cannot be read stays 0.
                        Api().mpv_get_property(mMpv, "dwidth", MPV_FORMAT_INT64, &w);
                        Api().mpv_get_property(mMpv, "dheight", MPV_FORMAT_INT64, &h);
                        notice.width = static_cast<int>(w);
                        notice.height = static_cast<int>(h);
                        notices.push_back(notice);
                        break;
                    }
                    case kEofReached:
                        // An mpv flag is an int, so it is read as one and not as a bool.
                        notices.emplace_back(MovieNotice::Kind::EofReached).flag = *static_cast<int*>(property->data) != 0;
                        break;
                    case kPlaybackTime: {
                        MovieNotice notice(MovieNotice::Kind::Time);
                        notice.seconds = *static_cast<double*>(property->data);
                        notices.push_back(notice);
                        break;
                    }
                    case kDuration: {
                        // A stream whose size is not known (an HTTP body sent without a length:
                        // live, or chunked) has no length yet: mpv's figure then only grows with
                        // what has come so far, and read as a length it would put the end of the
                        // seek bar wherever the download stands.
                        MovieNotice notice(MovieNotice::Kind::Duration);
                        std::int64_t size = 0;
                        const bool sized = Api().mpv_get_property(mMpv, "file-size", MPV_FORMAT_INT64, &size) >= 0 && size > 0;
                        notice.seconds = sized ? *static_cast<double*>(property->data) : 0.0;
                        notices.push_back(notice);
                        break;
                    }
                    case kPausedForCache:
                        notices.emplace_back(MovieNotice::Kind::Buffering).flag = *static_cast<int*>(property->data) != 0;
                        break;
                    default: break;
                }
                break;
            }
            case MPV_EVENT_LOG_MESSAGE: {
                const auto* message = static_cast<mpv_event_log_message*>(event->data);
                std::string text = message->text ? message->text : "";
                while (!text.empty() && text.back() == '\n') text.pop_back();
                if (!mTarget.empty() && mTarget != mShownTarget) {
                    // The search goes on behind the inserted text; otherwise a shown form that
                    // contains the target would be found and replaced again without end.
                    for (auto at = text.find(mTarget); at != std::string::npos; at = text.find(mTarget, at + mShownTarget.size())) {
                        text.replace(at, mTarget.size(), mShownTarget);
                    }
                }
                Log::Info(std::string("mpv: ") + (message->prefix ? message->prefix : "") + ": " + text);
                break;
            }
            default: break;
        }
    }
    return notices;
}

bool MpvSession::RenderIfNew(std::uint32_t fbo, std::uint32_t texture, int width, int height) {
    if (!mRender) return false;
    // On this path the converter thread owns the render context's calls, so the main thread only
    // uploads.
    if (mSoftware) return UploadConverted(texture, width, height);
    // Cleared before libmpv is asked, so that a frame announced in between raises it again for the
    // next call.
    if (!mFramePending.exchange(false, std::memory_order_acq_rel)) return false;
    // An update callback does not promise a picture; only this flag says that a new frame is there
    // to draw.
    if ((Api().mpv_render_context_update(mRender) & MPV_RENDER_UPDATE_FRAME) == 0) return false;
    GLint previousFbo = 0;
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previousFbo);
    glGetIntegerv(GL_VIEWPORT, viewport);
    // mpv expects GL's default state for what it does not set itself.
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glUseProgram(0);
    glBindVertexArray(0);
    glActiveTexture(GL_TEXTURE0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);

    // The last 0 leaves the framebuffer's internal format unstated.
    mpv_opengl_fbo target{static_cast<int>(fbo), width, height, 0};
    // Unflipped, mpv writes the image's top row at the framebuffer's row 0, which is where the
    // engine's textures keep it (decoded images are uploaded top row first).
    int flipY = 0;
    int block = 0;  // draw the frame that is due now; never wait for a display time
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_OPENGL_FBO, &target},
        {MPV_RENDER_PARAM_FLIP_Y, &flipY},
        {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &block},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    Api().mpv_render_context_render(mRender, params);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previousFbo));
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    return true;
}

// Body of the converter thread. It draws into a buffer of its own without the lock and takes the
// lock only to swap that buffer with mConverted, so the main thread does not wait for a
// conversion.
void MpvSession::ConvertFrames() {
    std::vector<std::uint8_t> pixels;
    int lastWidth = 0, lastHeight = 0;
    while (true) {
        int width = 0, height = 0;
        {
            std::unique_lock<std::mutex> lock(mFrameLock);
            // A frame announced before UploadConverted has given a size stays pending and is
            // converted as soon as the size is known.
            mFrameWake.wait(lock, [this] { return mConverterStop || (mConvertPending && mConvertWidth > 0); });
            if (mConverterStop) return;
            mConvertPending = false;
            // Copied under the lock, so that one conversion keeps to one size even when
            // UploadConverted asks for another meanwhile.
            width = mConvertWidth;
            height = mConvertHeight;
        }
        // A new size (a new texture) is drawn again from the frame on view, even when paused;
        // before the first frame there is nothing to draw yet.
        const bool resized = lastWidth > 0 && (width != lastWidth || height != lastHeight);
        // When a paused movie's texture goes from 3840x1920 to 1920x960 no new frame is reported,
        // but resized is true and the picture is drawn again.
        if ((Api().mpv_render_context_update(mRender) & MPV_RENDER_UPDATE_FRAME) == 0 && !resized) continue;
        lastWidth = width;
        lastHeight = height;
        // Top row first, as the engine's textures keep their images; the fourth byte is padding.
        std::size_t stride = static_cast<std::size_t>(width) * 4;
        // Four bytes a pixel without gaps between rows: 3840x1920 has a stride of 15360 and needs
        // 29491200 bytes. After the swap below this is the buffer of an earlier frame, so at an
        // unchanged size its memory is used again.
        pixels.resize(stride * static_cast<std::size_t>(height));
        int size[2] = {width, height};
        mpv_render_param params[] = {
            {MPV_RENDER_PARAM_SW_SIZE, size},
            {MPV_RENDER_PARAM_SW_FORMAT, const_cast<char*>("rgb0")},
            {MPV_RENDER_PARAM_SW_STRIDE, &stride},
            {MPV_RENDER_PARAM_SW_POINTER, pixels.data()},
            {MPV_RENDER_PARAM_INVALID, nullptr},
        };
        if (Api().mpv_render_context_render(mRender, params) < 0) continue;
        std::lock_guard<std::mutex> lock(mFrameLock);
        mConverted.swap(pixels);
        // The size travels with the pixels, so that UploadConverted can tell a frame made for an
        // earlier texture.
        mConvertedWidth = width;
        mConvertedHeight = height;
        mConvertedNew = true;
    }
}

bool MpvSession::UploadConverted(std::uint32_t texture, int width, int height) {
    std::unique_lock<std::mutex> lock(mFrameLock);
    // Tells the converter the texture's size. mConvertPending is raised with it, as a paused movie
    // would send no update to wake the thread.
    if (width != mConvertWidth || height != mConvertHeight) {
        mConvertWidth = width;
        mConvertHeight = height;
        mConvertPending = true;
        // Released for the notify, so that the woken converter does not run straight into a held
        // lock; taken again because the fields below are shared.
        lock.unlock();
        mFrameWake.notify_one();
        lock.lock();
    }
    // A frame of another size would not match the texture, so it is passed over and the texture
    // keeps its picture until the converter delivers the right one.
    if (!mConvertedNew || mConvertedWidth != width || mConvertedHeight != height) return false;
    mConvertedNew = false;
    GLint previousTexture = 0;
    GLint previousAlignment = 4;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previousTexture);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &previousAlignment);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // The lock is still held, so the converter cannot swap mConverted away while GL copies from
    // it. The call fills existing storage, so the texture must already have at least this size.
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, mConverted.data());
    // The padding byte is no alpha: the frame is opaque.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_ONE);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previousTexture));
    glPixelStorei(GL_UNPACK_ALIGNMENT, previousAlignment);
    return true;
}

}  // namespace vr360
