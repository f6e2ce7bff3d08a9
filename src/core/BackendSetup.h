#pragma once
// BackendSetup: what the app knows of its catalogue backend, for the screens that explain a
// missing one. When no backend is configured (no --backend and key, environment or config.json),
// `missing` says so and names the config file, and `makeDemo` makes and serves the embedded demo
// catalogue instead, so that a new user reaches content in one tap; `use` then points the app's
// catalogue service and reachability at it. The app fills it in at start; the channel list reads it.
//
// Threads: the fields are the main thread's. `makeDemo` blocks for seconds (the first time it
// paints and encodes the catalogue): call it on the job runner; it returns the demo backend's
// settings, or none with a one-line reason in `error`. `use` runs on the main thread.
//
// Ownership: one per engine (Current()); the functions it holds keep what they need alive (the
// app owns the demo server past the engine).

#include <functional>
#include <optional>
#include <string>

#include "service/BackendConfig.h"

namespace vr360 {

class BackendSetup {
public:
    // The current engine's (main thread, an engine is current).
    static BackendSetup& Current();

    // None when a backend is configured; else what is missing, naming the config file.
    std::optional<std::string> missing;
    std::string configFile;
    std::function<std::optional<BackendConfig>(std::string& error)> makeDemo;
    std::function<void(const BackendConfig&)> use;

    // True when the screens should offer the demo catalogue in place of a reload.
    bool OffersDemo() const { return missing.has_value() && makeDemo && use; }
};

}  // namespace vr360
