// The browser's movie backend: each session is an HTML <video> element of the page
// (vr360-movies.js beside this file, served beside the app: window.vr360Movies), which plays a
// stream's URL or an installed file, and whose current frame goes into the sphere's texture
// through WebGL (texSubImage2D from the element) only when the element has presented a new one.
// The calls below are the bridge: the app's main loop runs on the page's main thread, where the
// element and the GL context live, and emscripten's GL table gives the WebGL texture of the
// engine's texture name.
//
// Threads: main thread only (the page's). Ownership: a session owns its element (destroyed with
// it); the texture is the player's.
//
// Failures: a page without vr360-movies.js makes no session (the player's error alert says
// so); everything the element reports goes out as notices (see vr360-movies.js for the texts).
#include <emscripten.h>

#include <array>
#include <string_view>

#include "engine/Log.h"
#include "engine/media/MovieBackend.h"

namespace vr360 {
namespace {

// clang-format off
EM_JS(int, page_movies_create, (int draw, int audio), {
    if (typeof vr360Movies === "undefined") return 0;
    if (!vr360Movies.fileSystem) vr360Movies.fileSystem = FS;
    return vr360Movies.create(!!draw, !!audio);
});
EM_JS(void, page_movies_load, (int id, const char* target, int stream, const char* shown), {
    vr360Movies.load(id, UTF8ToString(target), !!stream, UTF8ToString(shown));
});
EM_JS(void, page_movies_stop, (int id), { vr360Movies.stop(id); });
EM_JS(void, page_movies_set_paused, (int id, int paused), { vr360Movies.setPaused(id, !!paused); });
EM_JS(void, page_movies_seek, (int id, double seconds), { vr360Movies.seek(id, seconds); });
EM_JS(void, page_movies_set_volume, (int id, int percent), { vr360Movies.setVolume(id, percent); });
EM_JS(int, page_movies_has_video, (int id), { return vr360Movies.hasVideo(id) ? 1 : 0; });
// The notices since the last call, kept on the page until read one by one.
EM_JS(int, page_movies_take, (int id), {
    vr360Movies.taken = vr360Movies.take(id);
    return vr360Movies.taken.length;
});
// Notice `index` of the last take: its kind and text into the buffers, and flag, width,
// height and seconds into `numbers`.
EM_JS(void, page_movies_notice, (int index, char* kind, int kindSize, char* text, int textSize, double* numbers), {
    const notice = vr360Movies.taken[index];
    stringToUTF8(notice.kind, kind, kindSize);
    stringToUTF8(notice.text, text, textSize);
    HEAPF64[numbers >> 3] = notice.flag ? 1 : 0;
    HEAPF64[(numbers >> 3) + 1] = notice.width;
    HEAPF64[(numbers >> 3) + 2] = notice.height;
    HEAPF64[(numbers >> 3) + 3] = notice.seconds;
});
EM_JS(int, page_movies_upload, (int id, unsigned texture, int width, int height), {
    const glTexture = GL.textures[texture];
    if (!GLctx || !glTexture) return 0;
    return vr360Movies.upload(id, GLctx, glTexture, width, height) ? 1 : 0;
});
EM_JS(void, page_movies_release_renderer, (int id), { vr360Movies.releaseRenderer(id); });
EM_JS(void, page_movies_destroy, (int id), { vr360Movies.destroy(id); });
// clang-format on

constexpr std::array<std::pair<std::string_view, MovieNotice::Kind>, 10> kKinds = {{
    {"StartedLoading", MovieNotice::Kind::StartedLoading},
    {"Loaded", MovieNotice::Kind::Loaded},
    {"Error", MovieNotice::Kind::Error},
    {"Ended", MovieNotice::Kind::Ended},
    {"EofReached", MovieNotice::Kind::EofReached},
    {"Size", MovieNotice::Kind::Size},
    {"Time", MovieNotice::Kind::Time},
    {"Restarted", MovieNotice::Kind::Restarted},
    {"Duration", MovieNotice::Kind::Duration},
    {"Buffering", MovieNotice::Kind::Buffering},
}};

bool IsStream(const std::string& target) {
    const std::string_view view(target);
    return view.starts_with("http://") || view.starts_with("https://");
}

class PageMovieSession final : public MovieSession {
public:
    PageMovieSession(int id, bool draw) : mId(id), mDraws(draw) {}
    ~PageMovieSession() override { page_movies_destroy(mId); }

    bool Draws() const override { return mDraws; }
    void Load(const std::string& target, const std::string& /*protocols*/, const std::string& shown) override {
        // The element fetches what the page may fetch: the protocol list is the browser's.
        page_movies_load(mId, target.c_str(), IsStream(target) ? 1 : 0, shown.c_str());
    }
    void Stop() override { page_movies_stop(mId); }
    void SetPaused(bool paused) override { page_movies_set_paused(mId, paused ? 1 : 0); }
    void SeekTo(double seconds) override { page_movies_seek(mId, seconds); }
    void SetVolume(int percent) override { page_movies_set_volume(mId, percent); }
    bool HasVideo() const override { return page_movies_has_video(mId) != 0; }

    std::vector<MovieNotice> TakeNotices() override {
        std::vector<MovieNotice> notices;
        const int count = page_movies_take(mId);
        for (int i = 0; i < count; ++i) {
            std::array<char, 32> kind{};
            std::array<char, 1024> text{};
            std::array<double, 4> numbers{};
            page_movies_notice(i, kind.data(), static_cast<int>(kind.size()), text.data(),
                               static_cast<int>(text.size()), numbers.data());
            const std::string_view name(kind.data());
            bool known = false;
            for (const auto& [kindName, value] : kKinds) {
                if (kindName != name) continue;
                MovieNotice& notice = notices.emplace_back(value, std::string(text.data()));
                notice.flag = numbers[0] != 0.0;
                notice.width = static_cast<int>(numbers[1]);
                notice.height = static_cast<int>(numbers[2]);
                notice.seconds = numbers[3];
                known = true;
                break;
            }
            if (!known) Log::Error("movies: the page reported an unknown notice \"" + std::string(name) + "\"");
        }
        return notices;
    }

    bool RenderIfNew(std::uint32_t /*fbo*/, std::uint32_t texture, int width, int height) override {
        if (!mDraws) return false;
        return page_movies_upload(mId, texture, width, height) != 0;
    }
    bool RendersInMemory() const override { return false; }
    void ReleaseRenderer() override {
        mDraws = false;
        page_movies_release_renderer(mId);
    }

private:
    int mId;
    bool mDraws;
};

class PageMovies final : public MovieBackend {
public:
    std::unique_ptr<MovieSession> Create(bool draw, bool audio, std::string& error) override {
        const int id = page_movies_create(draw ? 1 : 0, audio ? 1 : 0);
        if (id == 0) {
            error = "the page's movie player (vr360-movies.js) is not loaded";
            return nullptr;
        }
        return std::make_unique<PageMovieSession>(id, draw);
    }
};

}  // namespace

std::unique_ptr<MovieBackend> MakeMovieBackend() { return std::make_unique<PageMovies>(); }

}  // namespace vr360
