// vr360-bench-movie FILE [--window WxH]
// The movie player's decode-and-draw rate: an offscreen window, a sphere with a camera inside it
// and a Graphics, as the app's movie scene has them, and the engine's VideoPlayer playing FILE
// onto the sphere. The frames run as the app's do in front of a user: about 60 a second, and a
// frame whose picture did not change (no new movie frame) is not drawn. From the first movie
// frame on the sphere until the end event it counts the movie frames that reached the sphere's
// texture (each new frame bumps the texture's content version by one) and prints
// "FRAMES SECONDS FPS FIRST_FRAME_SECONDS": the frames after the first, the wall-clock seconds
// they took, their rate, and the seconds from setting the source to the first frame.
// libmpv plays in wall-clock time, so the rate is at most the file's own frame rate: below it,
// mpv dropped frames because decoding and drawing could not keep up.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <unistd.h>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/media/VideoPlayer.h"
#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"
#include "engine/render/Window.h"

using namespace vr360;

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: vr360-bench-movie FILE [--window WxH]\n");
        return 2;
    }
    const std::filesystem::path file = std::filesystem::absolute(argv[1]);
    int width = 1280, height = 720;
    for (int i = 2; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--window") == 0) std::sscanf(argv[i + 1], "%dx%d", &width, &height);
    }
    WindowOptions windowOptions;
    windowOptions.offscreen = true;
    windowOptions.width = width;
    windowOptions.height = height;
    std::string error;
    std::unique_ptr<Window> window = Window::Open(windowOptions, error);
    if (!window) {
        std::fprintf(stderr, "vr360-bench-movie: no window: %s\n", error.c_str());
        return 1;
    }
    const std::filesystem::path dataDir = std::filesystem::temp_directory_path() / ("vr360-bench-movie-" + std::to_string(getpid()));
    int status = 1;
    {
        EngineOptions options;
        options.dataDirectory = dataDir;
        auto engine = std::make_unique<Engine>(options);
        auto graphics = std::make_unique<Graphics>(*engine, window.get());
        Scene& scene = engine->GetScene();

        PixelImage grey;
        grey.width = grey.height = 1;
        grey.rgba = {128, 128, 128, 255};
        auto material = Material::Create("Unlit/Texture");
        material->SetMainTexture(Texture::FromImage(grey));
        SceneObject* sphere = scene.CreateObject("MovieSphere");
        sphere->GetTransform().SetLocalScale(glm::vec3(10.0f));
        MeshRenderer* renderer = sphere->AddComponent<MeshRenderer>(Mesh::CreateSphere(), material);
        scene.CreateObject("Camera")->AddComponent<Camera>();
        SceneObject* playerObject = scene.CreateObject("VideoPlayer");
        VideoPlayer* player = playerObject->AddComponent<VideoPlayer>();
        player->targetRenderer = renderer;
        player->fileRoot = file.parent_path();
        bool ended = false, failed = false;
        player->OnEnd = [&](VideoPlayer&) { ended = true; };
        player->OnError.Subscribe(*playerObject, [&](VideoPlayer&, const std::string& why) {
            failed = true;
            std::fprintf(stderr, "vr360-bench-movie: %s\n", why.c_str());
        });

        // As in a window in front of a user: unchanged frames are skipped, and the frames keep to
        // the display's 60 a second (the app's offscreen loop keeps the same pace).
        graphics->SetSkipUnchangedFrames(true);
        using Clock = std::chrono::steady_clock;
        const auto framePeriod = std::chrono::microseconds(16667);
        const auto start = Clock::now();
        player->SetSource("file://" + file.string());
        long frames = 0;
        std::uint64_t lastVersion = 0;
        const Texture* lastTexture = nullptr;
        std::optional<Clock::time_point> firstFrameAt;
        auto nextFrame = start;
        // Bounded: a movie that never ends (a stalled decoder) fails after ten minutes.
        const auto limit = start + std::chrono::minutes(10);
        while (!ended && !failed && Clock::now() < limit) {
            engine->RunFrame();
            const TexturePtr texture = player->GetTexture();
            // A frame texture starts at version 1 and each movie frame drawn into it adds one;
            // the first frame starts the clock.
            if (texture && player->HasFirstFrame()) {
                if (!firstFrameAt) {
                    firstFrameAt = Clock::now();
                } else {
                    if (texture.get() != lastTexture) lastVersion = 1;
                    frames += static_cast<long>(texture->ContentVersion() - lastVersion);
                }
                lastTexture = texture.get();
                lastVersion = texture->ContentVersion();
            }
            nextFrame = std::max(nextFrame + framePeriod, Clock::now() - framePeriod);
            std::this_thread::sleep_until(nextFrame);
        }
        const auto end = Clock::now();
        if (ended && firstFrameAt && frames > 0) {
            const double seconds = std::chrono::duration<double>(end - *firstFrameAt).count();
            const double toFirst = std::chrono::duration<double>(*firstFrameAt - start).count();
            std::printf("%ld %.6f %.6f %.6f\n", frames, seconds, frames / seconds, toFirst);
            status = 0;
        } else if (!failed) {
            std::fprintf(stderr, "vr360-bench-movie: no end after %.0f s (%ld frames)\n",
                         std::chrono::duration<double>(end - start).count(), frames);
        }
        graphics.reset();
        engine.reset();
    }
    window.reset();
    std::error_code ignored;
    std::filesystem::remove_all(dataDir, ignored);
    return status;
}
