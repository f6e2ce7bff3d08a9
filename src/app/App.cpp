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
#include "app/BackendQueries.h"
#include "app/CatalogueCommands.h"
#include "app/DemoBackend.h"
#include "app/FrameLoop.h"
#include "core/BackendSetup.h"
#include "app/FrameTimesFile.h"
#include "app/GazeCommands.h"
#include "app/LibraryCommands.h"
#include "app/ListCommands.h"
#include "app/PlayerCommands.h"
#include "app/PointerCommands.h"
#include "app/QuitSignals.h"
#include "app/ScriptDriver.h"
#include "core/AppObject.h"
#include "core/Constants.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Version.h"
#include "engine/render/Graphics.h"
#include "engine/render/IdleWait.h"
#include "engine/render/Window.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/storage/DataDirectory.h"
#include "engine/storage/SafeName.h"
#include "engine/xr/StereoRenderer.h"
#include "engine/xr/XrDisplay.h"
#include "service/BackendConfig.h"
#include "service/CatalogueManager.h"
#include "service/ChannelDto.h"
#include "service/ChannelId.h"
#include "service/ContentDto.h"
#include "scenes/SceneBuilders.h"

namespace vr360 {
namespace {

// The subcommands that ask the backend; the others work on the data directory alone.
bool NeedsBackend(const std::string& command) { return command == "channels" || command == "contents" || command == "install"; }

// A subcommand runs in an engine of its own over the data directory: no frame loop runs, but the
// engine owns the HTTP backend and the job runner that its requests use, and the download path.
int RunSubcommand(const AppOptions& options, const std::filesystem::path& dataDir) {
    EngineOptions engineOptions;
    engineOptions.dataDirectory = dataDir;
    Engine engine(engineOptions);
    const std::string& command = options.subcommand.front();
    std::vector<std::string> args = options.subcommand;
    if (options.backendUrl) args.insert(args.end(), {"--backend", *options.backendUrl});
    if (options.appKey) args.insert(args.end(), {"--app-key", *options.appKey});
    if (options.offline) args.push_back("--offline");
    if (command == "channels" || command == "contents") return RunCatalogueCommand(args);
    return RunLibraryCommand(args);
}

// The data directory every entry point runs with: from --data-dir or $XDG_DATA_HOME, made if
// missing. None when unusable.
std::optional<std::filesystem::path> SetUpDataPaths(const AppOptions& options) {
    const auto dataDir = DataDirectory::ResolveData(options.dataDir);
    if (!DataDirectory::Ensure(dataDir)) {
        std::fprintf(stderr, "vr360: cannot use the data directory %s\n", dataDir.c_str());
        return std::nullopt;
    }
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

// One run of the scenes: what it makes, in the order it makes it (and so destroys it in
// reverse), and its frames. The platform's frame loop (FrameLoop.h) steps it: on the desktop to
// its end before RunScenes returns, in the browser from the page's animation frames, after.
class SceneRun {
public:
    // Makes the engine, the window and the first scene; an exit code when it cannot.
    std::optional<int> Start(AppOptions given, const std::filesystem::path& dataDir) {
        mOptions = std::move(given);
        AppOptions& options = mOptions;  // the demo fills in its backend
        // First, so that SDL keeps its hands off the two signals, and last to go, so that a
        // teardown that hangs after a signal is ended too.
        mQuitSignals = std::make_unique<QuitSignals>(&Window::Wake);
        EngineOptions engineOptions;
        engineOptions.fixedStep = options.fixedStep;
        engineOptions.dataDirectory = dataDir;
        engineOptions.offline = options.offline;
        mEngine = std::make_unique<Engine>(engineOptions);
        Engine& engine = *mEngine;
        // Catalogue replies reach the scenes through the engine's main-thread queue.
        CatalogueManager::SetDelivery(engine.Poster());
        std::string windowError;
        mWindow = AppWindow::Open(engine, options.offscreen, options.windowWidth, options.windowHeight, windowError);
        if (!mWindow) {
            std::fprintf(stderr, "vr360: %s\n", windowError.c_str());
            return 1;
        }
        // A backend on loopback counts as reachable; the URL comes from the flag, the environment
        // or config.json, whichever gives it first.
        std::vector<std::string> backendArgs;
        if (options.backendUrl) backendArgs = {"--backend", *options.backendUrl};
        if (options.appKey) backendArgs.insert(backendArgs.end(), {"--app-key", *options.appKey});
        // Where the scenes' catalogue service and reachability look: this backend, with this key.
        const auto useBackend = [&engine](const BackendConfig& config) {
            engine.GetReachability().SetBackendUrl(config.AppURL);
            CatalogueManager::SetSettings(config);
        };
        // The demo catalogue is made and served from this process (the server outlives the
        // engine), on the job runner: the window draws meanwhile.
        std::optional<BackendConfig> backendConfig;
        BackendSetup& setup = BackendSetup::Current();
        setup.use = useBackend;
        setup.makeDemo = [this, dataDir](const BackendSetup::Progress& progress,
                                         std::string& error) -> std::optional<BackendConfig> {
            std::unique_ptr<DemoBackend> started = DemoBackend::Start(dataDir, error, progress);
            if (!started) return std::nullopt;
            BackendConfig config{started->BaseUrl(), started->AppKey()};
            mDemo = std::move(started);  // read again only once the engine, and its jobs, are gone
            return config;
        };
        if (options.demo && (DemoBackend::IsMade(dataDir) || options.openLink)) {
            // --demo with the catalogue made before: only its server starts (at once). A link
            // is looked up in the catalogue before the first scene, so with one the catalogue
            // is made first.
            if (!(mDemo = StartDemo(dataDir, options))) return 1;
            backendConfig = BackendConfig{*options.backendUrl, *options.appKey};
            useBackend(*backendConfig);
        } else if (options.demo) {
            // --demo's first start: the catalogue is made once the first frame is on the screen;
            // it will serve on loopback, which counts as reachable from the start.
            mStartDemo = true;
            setup.QueueDemo();
            engine.GetReachability().SetBackendUrl("http://127.0.0.1/");
        } else if (auto backend = ResolveBackendConfig(backendArgs); backend.Config) {
            useBackend(*backend.Config);
            backendConfig = backend.Config;
        } else if (options.backendUrl) {
            engine.GetReachability().SetBackendUrl(*options.backendUrl);
        } else {
            // Nothing configured: the channel list says so and offers the demo catalogue.
            setup.missing = backend.Error;
            setup.configFile = (ConfigDirectory() / "config.json").string();
            Log::Warning("vr360: no catalogue backend is set up (" + backend.Error +
                         "); the channel list offers the demo catalogue");
        }
        XrDisplay::Current().SetDataDirectory(dataDir);
        if (options.viewerProfile) XrDisplay::Current().SetScanSource(*options.viewerProfile);

        // Stereo mode draws through the render system; it goes before the window does.
        mStereo = std::make_unique<StereoRenderer>(mWindow->GetGraphics());
        // The scene's objects go first, while the GL context is still there: a movie's player
        // releases its render context and frame texture in the context that made them.
        mSceneTeardown.emplace(SceneTeardown{engine});
        mWindowed = !options.offscreen;  // a visible window paces the frames by its swap
        if (!mWindowed) Log::Info("vr360: drawing offscreen");

        // A link starts on its content's list, which opens the content once its list is in.
        const bool linked = options.openLink && FindLinkedContent(options, backendConfig);
        RegisterAllScenes(engine.Scenes());
        engine.Scenes().LoadScene(linked ? Constants::SCENE_NAME_CONTENT : Constants::SCENE_NAME_MENU);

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

        // An interactive window draws only frames that differ from the one it shows; scripted
        // runs, --frames runs and offscreen ones draw every frame, as their screenshots and
        // timings expect.
        mSkipUnchanged = mWindowed && !options.fixedStep && !mScript && !options.frames;
        mWindow->GetGraphics().SetSkipUnchangedFrames(mSkipUnchanged);
        // Such a window waits for input between frames when nothing changes; work that another
        // thread posts (a reply, a decoded picture) ends the wait.
        if (mSkipUnchanged && !FrameLoopPacesFrames()) mWake.emplace(engine);
        mNextFrame = FrameClock::now();
        return std::nullopt;
    }

    // One frame; false when the run has ended (quit, window closed, a signal, the frames or the
    // script done).
    bool Frame() {
        Engine& engine = *mEngine;
        if (engine.IsQuitRequested() || mWindow->CloseRequested() || mQuitSignals->Requested()) return false;
        if (mOptions.frames && mFrames >= *mOptions.frames) return false;
        Graphics& graphics = mWindow->GetGraphics();
        const auto frameStart = FrameClock::now();
        engine.RunFrame();
        if (mStartDemo) {
            // After the first frame, so that its drawing does not wait for a core.
            mStartDemo = false;
            BackendSetup::Current().StartDemo();
        }
        if (mFrameTimes.IsOpen()) {
            // The frame ends when it is drawn, not when its commands are queued: the software
            // rasteriser draws on its own threads after the swap.
            if (Window* gl = graphics.GetWindow()) gl->Finish();
            mFrameTimes.Frame(frameStart, FrameClock::now());
        }
        ++mFrames;
        if (mScript && mScript->IsFinished()) return false;
        if (FrameLoopPacesFrames()) return true;
        if (mWake) WaitWhileIdle(engine, graphics);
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

    // Looks the linked content up (waiting for the backend, as the library commands do, before
    // the first frame) and leaves it to the content list; false, said on stderr, when it cannot
    // be found: the app then starts at the menu as usual.
    bool FindLinkedContent(const AppOptions& options, const std::optional<BackendConfig>& config) {
        const ViewLink& link = *options.openLink;
        const std::string what = "vr360: --open " + SafeName::Quote(link.contentId) + ": ";
        std::optional<std::int32_t> channelId;
        if (options.openChannel) {
            channelId = ParseChannelId(*options.openChannel);
            if (!channelId) {
                std::fprintf(stderr, "%s--channel must be a 32-bit integer, not %s\n", what.c_str(),
                             SafeName::Quote(*options.openChannel).c_str());
                return false;
            }
        }
        if (options.offline) {
            std::fprintf(stderr, "%s%s\n", what.c_str(), OfflineText("--open").c_str());
            return false;
        }
        if (!config) {
            std::fprintf(stderr, "%sno catalogue backend is set up; starting at the menu\n", what.c_str());
            return false;
        }
        auto service = CatalogueManager::GetInstance(*config, InlineDelivery());
        const ContentLookup lookup = FindContent(*service, link.contentId, channelId, config->AppURL,
                                                 [this] { return mQuitSignals->Requested(); });
        if (!lookup.error.empty() || !lookup.content) {
            const std::string why = !lookup.error.empty() ? lookup.error
                                    : "there is no such content " +
                                          (channelId ? "in channel " + std::to_string(*channelId) : std::string("in any channel"));
            std::fprintf(stderr, "%s%s; starting at the menu\n", what.c_str(), why.c_str());
            return false;
        }
        AppObject::selectedChannelDto() = lookup.channel;
        AppObject::contentCurrentPageNo() = 1;
        AppObject::openContentId() = link.contentId;
        AppObject::openView() = link;
        Log::Info(what + "found in channel " + lookup.channel->ChannelID().value_or(""));
        return true;
    }
    struct SceneTeardown {
        Engine& engine;
        ~SceneTeardown() { engine.GetScene().DestroyEverything(); }
    };
    // Posts wake the window's wait while this lives (it goes before the window does).
    struct WakeOnPost {
        explicit WakeOnPost(Engine& e) : engine(e) { engine.SetWakeHook([] { Window::Wake(); }); }
        ~WakeOnPost() { engine.SetWakeHook(nullptr); }
        Engine& engine;
    };

    AppOptions mOptions;
    std::unique_ptr<QuitSignals> mQuitSignals;
    // The demo server outlives the engine, so requests still in flight at the end find it.
    std::unique_ptr<DemoBackend> mDemo;
    std::unique_ptr<Engine> mEngine;
    std::unique_ptr<AppWindow> mWindow;
    std::unique_ptr<StereoRenderer> mStereo;
    std::optional<SceneTeardown> mSceneTeardown;
    std::optional<WakeOnPost> mWake;
    std::unique_ptr<ScriptDriver> mScript;
    FrameTimesFile mFrameTimes;
    bool mWindowed = true;
    bool mSkipUnchanged = false;
    bool mStartDemo = false;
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
        return RunSubcommand(options, *dataDir);
    }
    // The previous run's log stays beside it as vr360.log.1.
    Log::OpenFile(*dataDir / "vr360.log");
    struct CloseLog {
        ~CloseLog() { Log::CloseFile(); }
    } closeLog;
    return RunScenes(options, *dataDir);
}

}  // namespace vr360
