#include "app/App.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <iostream>
#include <thread>

#include "app/AppOptions.h"
#include "app/AppWindow.h"
#include "app/CatalogueCommands.h"
#include "app/DemoBackend.h"
#include "core/BackendSetup.h"
#include "app/FrameTimesFile.h"
#include "app/GazeCommands.h"
#include "app/LibraryCommands.h"
#include "app/ListCommands.h"
#include "app/PlayerCommands.h"
#include "app/PointerCommands.h"
#include "app/QuitSignals.h"
#include "app/ScriptDriver.h"
#include "core/Constants.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Version.h"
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

// The subcommands that ask the backend; the others work on the data directory alone.
bool NeedsBackend(const std::string& command) { return command == "channels" || command == "contents" || command == "install"; }

int RunSubcommand(const AppOptions& options) {
    const std::string& command = options.subcommand.front();
    std::vector<std::string> args = options.subcommand;
    if (options.backendUrl) args.insert(args.end(), {"--backend", *options.backendUrl});
    if (options.appKey) args.insert(args.end(), {"--app-key", *options.appKey});
    if (options.offline) args.push_back("--offline");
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

int RunScenes(AppOptions options, const std::filesystem::path& dataDir) {
    // First, so that SDL keeps its hands off the two signals, and last to go, so that a teardown
    // that hangs after a signal is ended too.
    QuitSignals quitSignals;
    // The demo server outlives the engine, so requests still in flight at the end find it.
    std::unique_ptr<DemoBackend> demo;
    EngineOptions engineOptions;
    engineOptions.fixedStep = options.fixedStep;
    engineOptions.dataDirectory = dataDir;
    engineOptions.offline = options.offline;
    Engine engine(engineOptions);
    // Catalogue replies reach the scenes through the engine's main-thread queue.
    CatalogueManager::SetDelivery(engine.Poster());
    std::string windowError;
    std::unique_ptr<AppWindow> window =
        AppWindow::Open(engine, options.offscreen, options.windowWidth, options.windowHeight, windowError);
    if (!window) {
        std::fprintf(stderr, "vr360: %s\n", windowError.c_str());
        return 1;
    }
    // After the window: without a display the one line above comes before any other work.
    if (options.demo && !(demo = StartDemo(dataDir, options))) return 1;
    // A backend on loopback counts as reachable; the URL comes from the flag, the environment or
    // config.json, whichever gives it first.
    std::vector<std::string> backendArgs;
    if (options.backendUrl) backendArgs = {"--backend", *options.backendUrl};
    if (options.appKey) backendArgs.insert(backendArgs.end(), {"--app-key", *options.appKey});
    // Where the scenes' catalogue service and reachability look: this backend, with this key.
    const auto useBackend = [&engine](const BackendConfig& config) {
        engine.GetReachability().SetBackendUrl(config.AppURL);
        CatalogueManager::SetSettings(config);
    };
    if (auto backend = ResolveBackendConfig(backendArgs); backend.Config) {
        useBackend(*backend.Config);
    } else if (options.backendUrl) {
        engine.GetReachability().SetBackendUrl(*options.backendUrl);
    } else {
        // Nothing configured: the channel list says so and offers the demo catalogue, which
        // then serves from this process as with --demo (the server outlives the engine).
        BackendSetup& setup = BackendSetup::Current();
        setup.missing = backend.Error;
        setup.configFile = (ConfigDirectory() / "config.json").string();
        setup.use = useBackend;
        setup.makeDemo = [&demo, dataDir](std::string& error) -> std::optional<BackendConfig> {
            std::unique_ptr<DemoBackend> started = DemoBackend::Start(dataDir, error);
            if (!started) return std::nullopt;
            BackendConfig config{started->BaseUrl(), started->AppKey()};
            demo = std::move(started);
            return config;
        };
        Log::Warning("vr360: no catalogue backend is set up (" + backend.Error + "); the channel list offers the demo catalogue");
    }
    XrDisplay::Current().SetDataDirectory(dataDir);
    if (options.viewerProfile) XrDisplay::Current().SetScanSource(*options.viewerProfile);

    // Stereo mode draws through the render system; it goes before the window does.
    StereoRenderer stereo(window->GetGraphics());
    // The scene's objects go first, while the GL context is still there: a movie's player
    // releases its render context and frame texture in the context that made them.
    struct SceneTeardown {
        Engine& engine;
        ~SceneTeardown() { engine.GetScene().DestroyEverything(); }
    } sceneTeardown{engine};
    const bool windowed = !options.offscreen;  // a visible window paces the frames by its swap
    if (!windowed) Log::Info("vr360: drawing offscreen");

    RegisterAllScenes(engine.Scenes());
    engine.Scenes().LoadScene(Constants::SCENE_NAME_MENU);

    std::unique_ptr<ScriptDriver> script;
    if (options.scriptFile) {
        script = std::make_unique<ScriptDriver>(engine);
        RegisterPointerCommands(*script);
        RegisterGazeCommands(*script);
        RegisterPlayerCommands(*script);
        RegisterListCommands(*script);
        if (!script->LoadFile(*options.scriptFile)) {
            std::fprintf(stderr, "vr360: %s\n", script->Failure()->Describe().c_str());
            return 1;
        }
        script->Attach();
    }
    FrameTimesFile frameTimes;
    if (options.frameTimesFile) {
        if (!frameTimes.Open(*options.frameTimesFile)) {
            std::fprintf(stderr, "vr360: cannot write the frame times to %s\n", options.frameTimesFile->string().c_str());
            return 1;
        }
        if (script) {
            script->SetCommandObserver([&frameTimes](int number, const std::string& line) { frameTimes.Mark(number, line); });
        }
    }

    // An interactive window draws only frames that differ from the one it shows; scripted runs,
    // --frames runs and offscreen ones draw every frame, as their screenshots and timings expect.
    Graphics& graphics = window->GetGraphics();
    const bool skipUnchanged = windowed && !options.fixedStep && !script && !options.frames;
    graphics.SetSkipUnchangedFrames(skipUnchanged);

    using FrameClock = std::chrono::steady_clock;
    const auto framePeriod = std::chrono::microseconds(16667);
    auto nextFrame = FrameClock::now();
    long long frames = 0;
    while (!engine.IsQuitRequested() && !window->CloseRequested() && !quitSignals.Requested()) {
        if (options.frames && frames >= *options.frames) break;
        const auto frameStart = FrameClock::now();
        engine.RunFrame();
        if (frameTimes.IsOpen()) {
            // The frame ends when it is drawn, not when its commands are queued: the software
            // rasteriser draws on its own threads after the swap.
            if (Window* gl = graphics.GetWindow()) gl->Finish();
            frameTimes.Frame(frameStart, FrameClock::now());
        }
        ++frames;
        if (script && script->IsFinished()) break;
        if (skipUnchanged && !graphics.LastFrameDrawn() && graphics.GetWindow()) {
            // Nothing was swapped, so nothing paced the frame: wait for input or the next tick.
            graphics.GetWindow()->WaitForEvents(16);
        }
        if (!windowed && !options.fixedStep) {
            // Headless in real time: keep to about 60 frames a second instead of spinning.
            // After a long frame (a scene built, pictures uploaded) the schedule starts again from
            // now: catching up would run the frames back to back, spinning after all.
            nextFrame = std::max(nextFrame + framePeriod, FrameClock::now() - framePeriod);
            std::this_thread::sleep_until(nextFrame);
        }
    }

    if (script && script->HasFailed()) {
        std::fprintf(stderr, "vr360: %s\n", script->Failure()->Describe().c_str());
        return 1;
    }
    if (script && !script->IsFinished()) {
        std::fprintf(stderr, "vr360: the script did not finish within %lld frames\n", frames);
        return 1;
    }
    return 0;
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
    if (options.version) {
        std::printf("vr360 %s\n", Version());
        return 0;
    }
    // The terminal shows warnings and errors; the log file and the log's history (which
    // `expect log` reads) keep every line.
    Log::SetTerminalLevel(options.verbose ? LogLevel::Info : LogLevel::Warning);
    Log::SetTerminalEscaping(true);
    const std::optional<std::filesystem::path> dataDir = SetUpDataPaths(options);
    if (!dataDir) return 1;
    if (!options.subcommand.empty()) {
        // Under --offline nothing asks the demo server, so it is not started.
        std::unique_ptr<DemoBackend> demo;
        if (options.demo && !options.offline && NeedsBackend(options.subcommand.front()) &&
            !(demo = StartDemo(*dataDir, options))) {
            return 1;
        }
        return RunSubcommand(options);
    }
    // The previous run's log stays beside it as vr360.log.1.
    Log::OpenFile(*dataDir / "vr360.log");
    struct CloseLog {
        ~CloseLog() { Log::CloseFile(); }
    } closeLog;
    return RunScenes(options, *dataDir);
}

}  // namespace vr360
