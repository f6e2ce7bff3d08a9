#pragma once
// BackendSetup: what the app knows of its catalogue backend, for the screens that explain a
// missing one and for the demo catalogue made inside the app. When no backend is configured (no
// --backend and key, environment or config.json), `missing` says so and names the config file,
// and the channel list offers the demo catalogue, so that a new user reaches content in one tap.
// `makeDemo` makes and serves the embedded demo catalogue; `use` points the app's catalogue
// service and reachability at a backend. The app fills them in at start.
//
// The demo catalogue is made on the job runner (StartDemo: after the first frame with --demo, or
// from the channel list's Demo button), so the screens keep drawing meanwhile: the Menu shows a
// progress line and the channel list waits behind its loading alert. PollDemo, called by those
// screens each frame, takes a finished making in (`use`, and `missing` cleared).
//
// Threads: everything here is the main thread's. `makeDemo` blocks for seconds (the first time it
// paints and encodes the catalogue) and runs on a job worker, telling its progress function the
// share done from the making's threads.
//
// Ownership: one per engine (Current()); the functions it holds keep what they need alive (the
// app owns the demo server past the engine). A making still running when the engine goes is
// waited for by the job runner.

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/tasks/JobRunner.h"
#include "service/BackendConfig.h"

namespace vr360 {

class BackendSetup {
public:
    // The current engine's (main thread, an engine is current).
    static BackendSetup& Current();

    using Progress = std::function<void(float done)>;

    // None when a backend is configured; else what is missing, naming the config file.
    std::optional<std::string> missing;
    std::string configFile;
    std::function<std::optional<BackendConfig>(const Progress& progress, std::string& error)> makeDemo;
    std::function<void(const BackendConfig&)> use;

    // True when the screens should offer the demo catalogue in place of a reload.
    bool OffersDemo() const { return missing.has_value() && makeDemo && use; }

    enum class DemoState { None, Making, Ready, Failed };
    // The demo catalogue is to be made (--demo): it shows as Making from now on, and its job
    // starts with the next StartDemo (the app's, once the first frame is drawn).
    void QueueDemo() { mDemoState = DemoState::Making; }
    // Starts making the demo catalogue on the job runner, unless its job runs or it is ready
    // (after a failure it tries again). Needs `makeDemo` and `use`.
    void StartDemo();
    // Where the making stands; a making that has ended is taken in here.
    DemoState PollDemo();
    // The share made, 0 to 1, while Making.
    float DemoProgress() const { return mProgress ? mProgress->load(std::memory_order_relaxed) : 0.0f; }
    // Why the last making failed (one line).
    const std::string& DemoError() const { return mDemoError; }

private:
    struct Made {
        std::optional<BackendConfig> config;
        std::string error;
    };
    DemoState mDemoState = DemoState::None;
    JobResult<Made> mJob;
    std::shared_ptr<std::atomic<float>> mProgress;
    std::string mDemoError;
};

// The line a screen shows while the demo catalogue is made: "Making the demo catalogue… 42%".
std::string DemoMakingText(float done);

}  // namespace vr360
