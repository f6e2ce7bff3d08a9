/*
 * Finds the backend URL and the application key, each on its own, from the command line, then the
 * environment, then config.json; the first source that has a value wins. Environment access goes
 * through the EnvLookup argument, so a caller can supply its own values. Failures come back as
 * text in the result's Error, and Config is filled only when both values have passed the checks.
 */
#include "service/BackendConfig.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

namespace vr360 {
namespace {

struct FileValues {
    std::optional<std::string> url;
    std::optional<std::string> key;
    std::string error;
};

// A file that does not exist is no error and gives empty values. One that cannot be opened or
// parsed, or whose top level is not an object, sets error.
FileValues ReadConfigFile(const std::filesystem::path& path) {
    FileValues values;
    std::error_code ec;
    // The error_code form does not throw; a failed check counts as a missing file.
    if (!std::filesystem::exists(path, ec)) return values;
    std::ifstream in(path);
    if (!in) {
        values.error = "cannot read " + path.string();
        return values;
    }
    std::stringstream text;
    text << in.rdbuf();
    try {
        const nlohmann::json j = nlohmann::json::parse(text.str());
        if (!j.is_object()) {
            values.error = path.string() + " is not a JSON object";
            return values;
        }
        // A value that is not a string is passed over and later counts as missing.
        if (auto it = j.find("backend_url"); it != j.end() && it->is_string()) values.url = it->get<std::string>();
        if (auto it = j.find("app_key"); it != j.end() && it->is_string()) values.key = it->get<std::string>();
    } catch (const nlohmann::json::exception& e) {
        values.error = path.string() + " is not valid JSON: " + e.what();
    }
    return values;
}

// Searching backwards from position 0 can match only at the start, so the rest of the text is not
// scanned.
bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

}  // namespace

std::optional<std::string> ProcessEnv(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    if (!value) return std::nullopt;
    return std::string(value);
}

// Empty variables are skipped like unset ones. With neither variable, the path is relative to the
// working directory.
std::filesystem::path ConfigDirectory(const EnvLookup& env) {
    if (auto xdg = env("XDG_CONFIG_HOME"); xdg && !xdg->empty()) return std::filesystem::path(*xdg) / "vr360";
    if (auto home = env("HOME"); home && !home->empty()) return std::filesystem::path(*home) / ".config" / "vr360";
    return std::filesystem::path(".config") / "vr360";
}

BackendConfigResult ResolveBackendConfig(const std::vector<std::string>& args, const EnvLookup& env) {
    BackendConfigResult result;
    std::optional<std::string> url;
    std::optional<std::string> key;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        auto takeValue = [&](std::optional<std::string>& out, const char* flag) {
            if (i + 1 >= args.size()) {
                result.Error = std::string(flag) + " needs a value";
                return;
            }
            // Moves the loop's own index on, so the value is not read again as an argument. It is
            // taken as it stands, even if it looks like a flag, and a repeated flag replaces the
            // earlier value.
            out = args[++i];
        };
        if (arg == "--backend") {
            takeValue(url, "--backend");
        } else if (StartsWith(arg, "--backend=")) {
            // "--backend=" is 10 characters long, and so is "--app-key=" below.
            url = arg.substr(10);
        } else if (arg == "--app-key") {
            takeValue(key, "--app-key");
        } else if (StartsWith(arg, "--app-key=")) {
            key = arg.substr(10);
        } else {
            result.RemainingArgs.push_back(arg);
        }
    }
    if (!result.Error.empty()) return result;

    // A variable that is set but empty counts as unset, so that it does not hide config.json.
    auto fromEnv = [&env](const char* name) {
        std::optional<std::string> value = env(name);
        if (value && value->empty()) value.reset();
        return value;
    };
    if (!url) url = fromEnv("VR360_BACKEND_URL");
    if (!key) key = fromEnv("VR360_APP_KEY");
    const std::filesystem::path configFile = ConfigDirectory(env) / "config.json";
    // The file is read only if something is still missing, so a broken one does no harm when both
    // values are already known.
    if (!url || !key) {
        FileValues file = ReadConfigFile(configFile);
        if (!file.error.empty()) {
            result.Error = file.error;
            return result;
        }
        if (!url) url = file.url;
        if (!key) key = file.key;
    }
    // An empty value from a flag or the file ends up as missing here. An empty flag has by then
    // kept the later sources from being asked.
    if (url && url->empty()) url.reset();
    if (key && key->empty()) key.reset();

    std::string missing;
    if (!url) missing = "the backend URL (--backend URL, VR360_BACKEND_URL or \"backend_url\")";
    if (!key) {
        if (!missing.empty()) missing += " and ";
        missing += "the application key (--app-key KEY, VR360_APP_KEY or \"app_key\")";
    }
    if (!missing.empty()) {
        result.Error = "missing " + missing + "; the config file is " + configFile.string();
        return result;
    }
    if (!StartsWith(*url, "http://") && !StartsWith(*url, "https://")) {
        result.Error = "the backend URL must start with http:// or https://: " + *url;
        return result;
    }
    // One closing slash is ensured, so that a relative path can be appended directly. The prefix
    // check above guarantees that the text is not empty.
    if (url->back() != '/') *url += '/';
    result.Config = BackendConfig{*url, *key};
    return result;
}

}  // namespace vr360
