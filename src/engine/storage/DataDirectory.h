#pragma once
// The app's persistent data directory and its config directory.
//
// Data: the --data-dir given on the command line, else $XDG_DATA_HOME/vr360, else
// ~/.local/share/vr360. Config: $XDG_CONFIG_HOME/vr360, else ~/.config/vr360.
// Paths are returned without a trailing separator. Resolving creates nothing; Ensure() creates
// the directory with its parents and reports whether it is usable.
//
// Threads: any; pure apart from reading the environment and Ensure's mkdir.

#include <filesystem>
#include <optional>
#include <string>

namespace vr360 {

class DataDirectory {
public:
    static std::filesystem::path ResolveData(const std::optional<std::filesystem::path>& overridePath = std::nullopt);
    static std::filesystem::path ResolveConfig();
    // Creates `dir` with its parents; false (with a log line) when that is impossible.
    static bool Ensure(const std::filesystem::path& dir);
};

}  // namespace vr360
