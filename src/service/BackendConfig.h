#pragma once
// BackendConfig: where the backend is and which application key the app presents. Resolved,
// per value, from the first of: the flags --backend URL / --app-key KEY, the environment
// (VR360_BACKEND_URL, VR360_APP_KEY), and config.json in the config directory
// ($XDG_CONFIG_HOME/vr360/, default ~/.config/vr360/) with the keys "backend_url" and "app_key":
//
//     {"backend_url": "http://127.0.0.1:8080/", "app_key": "..."}
//
// An environment variable that is set but empty counts as unset. A base URL must be http or
// https; a missing final "/" is added. The key is never logged or shown, not even in error texts. Main thread, at start-up; plain values.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vr360 {

struct BackendConfig {
    std::string AppURL;
    std::string AppKey;
};

struct BackendConfigResult {
    std::optional<BackendConfig> Config;  // none when something is missing or wrong
    std::string Error;                    // names what is missing and where it may be given
    std::vector<std::string> RemainingArgs;  // the arguments without the backend flags
};

// Reads an environment variable; none when unset.
using EnvLookup = std::function<std::optional<std::string>(const std::string&)>;
std::optional<std::string> ProcessEnv(const std::string& name);

// $XDG_CONFIG_HOME/vr360, or ~/.config/vr360.
std::filesystem::path ConfigDirectory(const EnvLookup& env = ProcessEnv);

BackendConfigResult ResolveBackendConfig(const std::vector<std::string>& args, const EnvLookup& env = ProcessEnv);

}  // namespace vr360
