#include "app/App.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <iostream>
#include <thread>

#include "app/AppOptions.h"
#include "app/AppWindow.h"
#include "app/CatalogueCommands.h"
#include "app/DemoBackend.h"
#include "app/FrameLoop.h"
#include "app/GazeCommands.h"
#include "app/LibraryCommands.h"
#include "app/PlayerCommands.h"
#include "app/PointerCommands.h"
#include "app/ScriptDriver.h"
#include "catalogue/BaseListItem.h"
#include "catalogue/BaseListScene.h"
#include "core/Constants.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/render/Graphics.h"
#include "engine/render/Window.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/storage/DataDirectory.h"
#include "engine/xr/StereoRenderer.h"
#include "engine/xr/XrDisplay.h"
#include "service/BackendConfig.h"
#include "service/CatalogueManager.h"
#include "scenes/SceneBuilders.h"

namespace vr360 {
namespace {

int RunSubcommand(const AppOptions& options) {
    const std::string& command = options.subcommand.front();
    std::vector<std::string> args = options.subcommand;
    if (options.backendUrl) args.insert(args.end(), {"--backend", *options.backendUrl});
    if (options.appKey) args.insert(args.end(), {"--app-key", *options.appKey});
    if (command == "channels" || command == "contents") return RunCatalogueCommand(args);
    return RunLibraryCommand(args);
}

// The data paths every entry point runs with: the data directory from --data-dir or
// $XDG_DATA_HOME, made if missing, and the download path built on it. None when unusable.
std::optional<std::filesystem::path> SetUpDataPaths(const AppOptions& options) {
    const auto dataDir = DataDirectory::ResolveData(options.dataDir);
    if (!DataDirectory::Ensure(dataDir)) {
        std::fprintf(stderr, "vr360: cannot use the data directory %s\n", dataDir.c_str());
        return std::nullopt;
    }
    Constants::Init(dataDir.string());
    return dataDir;
}

// --demo: the embedded catalogue server takes the place of any configured backend, for the
// window and the library commands alike; it stops when the returned object goes.
std::unique_ptr<DemoBackend> StartDemo(const std::filesystem::path& dataDir, AppOptions& options) {
    std::string error;
    std::unique_ptr<DemoBackend> demo = DemoBackend::Start(dataDir, error);
    if (!demo) {
        std::fprintf(stderr, "vr360: %s\n", error.c_str());
        return nullptr;
    }
    options.backendUrl = demo->BaseUrl();
    options.appKey = demo->AppKey();
    return demo;
}

// `--frame-times FILE`: one line per frame, "WORK START": the wall-clock milliseconds of the
// frame's work up to the GPU having drawn it (glFinish after the swap; not the pacing sleep) and
// when the frame began, in ms since the start; and
// "# AT script line N: TEXT" inside the frame in which a script command begins, so a benchmark
// can cut the run into spans. Lines go through stdio's buffer: a frame costs one formatted write
// to memory.
class FrameTimesFile {
public:
    ~FrameTimesFile() {
        if (mFile) std::fclose(mFile);
    }
    bool Open(const std::filesystem::path& path) {
        mFile = std::fopen(path.string().c_str(), "w");
        mOpened = std::chrono::steady_clock::now();
        return mFile != nullptr;
    }
    bool IsOpen() const { return mFile != nullptr; }
    void Frame(std::chrono::steady_clock::time_point start, std::chrono::steady_clock::time_point end) {
        if (!mFile) return;
        std::fprintf(mFile, "%.3f %.3f\n", Milliseconds(end - start), Milliseconds(start - mOpened));
    }
    void Mark(int lineNumber, const std::string& line) {
        if (!mFile) return;
        std::fprintf(mFile, "# %.3f script line %d: %s\n", Milliseconds(std::chrono::steady_clock::now() - mOpened), lineNumber,
                     line.c_str());
    }

private:
    static double Milliseconds(std::chrono::steady_clock::duration d) {
        return std::chrono::duration<double, std::milli>(d).count();
    }
    std::FILE* mFile = nullptr;
    std::chrono::steady_clock::time_point mOpened;
};

// `pictures [SECONDS]`: waits until the list shows cards and every card on screen shows its
// thumbnail (the benchmark's end of a page's loading); fails after SECONDS (default 10) of both
// the app's time and the wall clock.
void RegisterListCommands(ScriptDriver& driver) {
    driver.Register("pictures", [](const std::vector<std::string>& args, std::string& error) -> std::optional<ScriptStep> {
        double limit = 10.0;
        if (args.size() > 2 || (args.size() == 2 && !(std::istringstream(args[1]) >> limit))) {
            error = "usage: pictures [SECONDS]";
            return std::nullopt;
        }
        using Wall = std::chrono::steady_clock;
        return [limit, start = -1.0, wallStart = Wall::time_point()](ScriptContext& ctx) mutable {
            const double now = ctx.engine.GetClock().Time();
            if (start < 0) {
                start = now;
                wallStart = Wall::now();
            }
            int cards = 0, shown = 0;
            for (SceneObject* item : ctx.engine.GetScene().FindObjectsWithTag(BaseListScene::TagNamOfListeItem)) {
                if (item->IsDestroyed()) continue;
                auto* card = item->GetComponent<BaseListItem>();
                if (!card) continue;
                ++cards;
                if (card->HasThumbnailPicture()) ++shown;
            }
            if (cards > 0 && shown == cards) return ScriptStatus::Done();
            const double wallSeconds = std::chrono::duration<double>(Wall::now() - wallStart).count();
            if (now - start >= limit && wallSeconds >= limit) {
                return ScriptStatus::Failed(std::to_string(shown) + " of " + std::to_string(cards) +
                                            " cards show their thumbnails after " + std::to_string(static_cast<int>(limit)) + " s");
            }
            return ScriptStatus::Running();
        };
    });
}

// One run of the scenes: what it makes, in the order it makes it (and so destroys it in
// reverse), and its frames. The platform's frame loop (FrameLoop.h) steps it: on the desktop to
// its end before RunScenes returns, in the browser from the page's animation frames, after.
class SceneRun {
public:
    // Makes the engine, the window and the first scene; an exit code when it cannot.
    std::optional<int> Start(AppOptions given, const std::filesystem::path& dataDir) {
        mOptions = std::move(given);
        AppOptions& options = mOptions;  // the demo fills in its backend
        EngineOptions engineOptions;
        engineOptions.fixedStep = options.fixedStep;
        engineOptions.dataDirectory = dataDir;
        engineOptions.offline = options.offline;
        mEngine = std::make_unique<Engine>(engineOptions);
        Engine& engine = *mEngine;
        // Catalogue replies reach the scenes through the engine's main-thread queue.
        CatalogueManager::SetDelivery(engine.Poster());
        mInlineAgain.emplace();
        std::string windowError;
        mWindow = AppWindow::Open(engine, options.offscreen, options.windowWidth, options.windowHeight, windowError);
        if (!mWindow) {
            std::fprintf(stderr, "vr360: %s\n", windowError.c_str());
            return 1;
        }
        // After the window: without a display the one line above comes before any other work.
        if (options.demo && !(mDemo = StartDemo(dataDir, options))) return 1;
        // A backend on loopback counts as reachable; the URL comes from the flag, the environment or
        // config.json, whichever gives it first.
        std::vector<std::string> backendArgs;
        if (options.backendUrl) backendArgs = {"--backend", *options.backendUrl};
        if (options.appKey) backendArgs.insert(backendArgs.end(), {"--app-key", *options.appKey});
        if (auto backend = ResolveBackendConfig(backendArgs); backend.Config) {
            engine.GetReachability().SetBackendUrl(backend.Config->AppURL);
            // The scenes' catalogue service asks this backend with this key.
            CatalogueManager::SetSettings(*backend.Config);
        } else if (options.backendUrl) {
            engine.GetReachability().SetBackendUrl(*options.backendUrl);
        }
        XrDisplay::Get().SetDataDirectory(dataDir);
        if (options.viewerProfile) XrDisplay::Get().SetScanSource(*options.viewerProfile);

        // Stereo mode draws through the render system; it goes before the window does.
        mStereo = std::make_unique<StereoRenderer>(mWindow->GetGraphics());
        // The scene's objects go first, while the GL context is still there: a movie's player
        // releases its render context and frame texture in the context that made them.
        mSceneTeardown.emplace(SceneTeardown{engine});
        mWindowed = !options.offscreen;  // a visible window paces the frames by its swap
        if (!mWindowed) Log::Info("vr360: drawing offscreen");

        RegisterAllScenes(engine.Scenes());
        engine.Scenes().LoadScene(Constants::SCENE_NAME_MENU);

        if (options.scriptFile) {
            mScript = std::make_unique<ScriptDriver>(engine);
            RegisterPointerCommands(*mScript);
            RegisterGazeCommands(*mScript);
            RegisterPlayerCommands(*mScript);
            RegisterListCommands(*mScript);
            if (!mScript->LoadFile(*options.scriptFile)) {
                std::fprintf(stderr, "vr360: %s\n", mScript->Failure()->Describe().c_str());
                return 1;
            }
            mScript->Attach();
        }
        if (options.frameTimesFile && !mFrameTimes.Open(*options.frameTimesFile)) {
            std::fprintf(stderr, "vr360: cannot write the frame times to %s\n", options.frameTimesFile->string().c_str());
            return 1;
        }
        if (mScript && (mFrameTimes.IsOpen() || options.reportScript)) {
            const bool report = options.reportScript;
            mScript->SetCommandObserver([this, report](int number, const std::string& line) {
                mFrameTimes.Mark(number, line);
                if (report) {
                    std::printf("script: line %d: %s\n", number, line.c_str());
                    std::fflush(stdout);
                }
            });
        }

        // An interactive window draws only frames that differ from the one it shows; scripted runs,
        // --frames runs and offscreen ones draw every frame, as their screenshots and timings expect.
        Graphics& graphics = mWindow->GetGraphics();
        mSkipUnchanged = mWindowed && !options.fixedStep && !mScript && !options.frames;
        graphics.SetSkipUnchangedFrames(mSkipUnchanged);
        mNextFrame = FrameClock::now();
        return std::nullopt;
    }

    // One frame; false when the run has ended (quit, window closed, the frames or the script done).
    bool Frame() {
        Engine& engine = *mEngine;
        if (engine.IsQuitRequested() || mWindow->CloseRequested()) return false;
        if (mOptions.frames && mFrames >= *mOptions.frames) return false;
        Graphics& graphics = mWindow->GetGraphics();
        const auto frameStart = FrameClock::now();
        engine.RunFrame();
        if (mFrameTimes.IsOpen()) {
            // The frame ends when it is drawn, not when its commands are queued: the software
            // rasteriser draws on its own threads after the swap.
            if (Window* gl = graphics.GetWindow()) gl->Finish();
            mFrameTimes.Frame(frameStart, FrameClock::now());
        }
        ++mFrames;
        if (mScript && mScript->IsFinished()) return false;
        if (FrameLoopPacesFrames()) return true;
        if (mSkipUnchanged && !graphics.LastFrameDrawn() && graphics.GetWindow()) {
            // Nothing was swapped, so nothing paced the frame: wait for input or the next tick.
            graphics.GetWindow()->WaitForEvents(16);
        }
        if (!mWindowed && !mOptions.fixedStep) {
            // Headless in real time: keep to about 60 frames a second instead of spinning.
            // After a long frame (a scene built, pictures uploaded) the schedule starts again from
            // now: catching up would run the frames back to back, spinning after all.
            const auto framePeriod = std::chrono::microseconds(16667);
            mNextFrame = std::max(mNextFrame + framePeriod, FrameClock::now() - framePeriod);
            std::this_thread::sleep_until(mNextFrame);
        }
        return true;
    }

    // The exit code once Frame has returned false.
    int Finish() const {
        if (mScript && mScript->HasFailed()) {
            std::fprintf(stderr, "vr360: %s\n", mScript->Failure()->Describe().c_str());
            return 1;
        }
        if (mScript && !mScript->IsFinished()) {
            std::fprintf(stderr, "vr360: the script did not finish within %lld frames\n", mFrames);
            return 1;
        }
        return 0;
    }

private:
    using FrameClock = std::chrono::steady_clock;
    struct InlineAgain {
        ~InlineAgain() { CatalogueManager::SetDelivery({}); }
    };
    struct SceneTeardown {
        Engine& engine;
        ~SceneTeardown() { engine.GetScene().DestroyEverything(); }
    };

    AppOptions mOptions;
    // The demo server outlives the engine, so requests still in flight at the end find it.
    std::unique_ptr<DemoBackend> mDemo;
    std::unique_ptr<Engine> mEngine;
    std::optional<InlineAgain> mInlineAgain;
    std::unique_ptr<AppWindow> mWindow;
    std::unique_ptr<StereoRenderer> mStereo;
    std::optional<SceneTeardown> mSceneTeardown;
    std::unique_ptr<ScriptDriver> mScript;
    FrameTimesFile mFrameTimes;
    bool mWindowed = true;
    bool mSkipUnchanged = false;
    FrameClock::time_point mNextFrame;
    long long mFrames = 0;
};

int RunScenes(AppOptions options, const std::filesystem::path& dataDir) {
    auto run = std::make_shared<SceneRun>();
    if (auto failed = run->Start(std::move(options), dataDir)) return *failed;
    return RunFrameLoop([run] { return run->Frame(); }, [run] { return run->Finish(); });
}

}  // namespace

int RunApp(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    ParseResult parsed = ParseAppOptions(args);
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "%s\n", parsed.error.c_str());
        return 2;
    }
    AppOptions& options = parsed.options;
    if (options.help) {
        std::fputs(AppUsage(), stdout);
        return 0;
    }
    const std::optional<std::filesystem::path> dataDir = SetUpDataPaths(options);
    if (!dataDir) return 1;
    if (!options.subcommand.empty()) {
        std::unique_ptr<DemoBackend> demo;
        if (options.demo && !(demo = StartDemo(*dataDir, options))) return 1;
        return RunSubcommand(options);
    }
    return RunScenes(options, *dataDir);
}

}  // namespace vr360
