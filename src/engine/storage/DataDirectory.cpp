/*
 * Picks the data and config directories from an override, the environment or the home directory,
 * giving both results one normalized spelling, and on request makes sure that a directory exists.
 */
#include "engine/storage/DataDirectory.h"

#include <cstdlib>

#include "engine/Log.h"

namespace vr360 {
namespace fs = std::filesystem;

namespace {

fs::path FromEnvOrHome(const char* variable, const char* homeRelative) {
    const char* value = std::getenv(variable);
    // A relative value counts as unset: "data" falls through to the home directory below.
    if (value && *value && fs::path(value).is_absolute()) return fs::path(value) / "vr360";
    const char* home = std::getenv("HOME");
    fs::path base = (home && *home) ? fs::path(home) : fs::temp_directory_path();
    return base / homeRelative / "vr360";
}

fs::path WithoutTrailingSeparator(fs::path path) {
    // Normalizing keeps a final slash, so "/a/b/../c/" becomes "/a/c/" and the loop makes it
    // "/a/c"; the size test spares the root "/".
    std::string text = path.lexically_normal().string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

}  // namespace

fs::path DataDirectory::ResolveData(const std::optional<fs::path>& overridePath) {
    if (overridePath && !overridePath->empty()) {
        std::error_code ec;
        fs::path absolute = fs::absolute(*overridePath, ec);
        return WithoutTrailingSeparator(ec ? *overridePath : absolute);
    }
    return WithoutTrailingSeparator(FromEnvOrHome("XDG_DATA_HOME", ".local/share"));
}

fs::path DataDirectory::ResolveConfig() {
    return WithoutTrailingSeparator(FromEnvOrHome("XDG_CONFIG_HOME", ".config"));
}

bool DataDirectory::Ensure(const fs::path& dir) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    // is_directory() resets `ec`, so the log names whichever call failed.
    if (ec || !fs::is_directory(dir, ec)) {
        Log::Error("Cannot use directory " + dir.string() + ": " + (ec ? ec.message() : "not a directory"));
        return false;
    }
    return true;
}

}  // namespace vr360
