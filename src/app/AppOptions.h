#pragma once
// The command line of `vr360`: the window and scripted-run flags, the backend settings and the
// offline-library subcommands.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/ViewLink.h"

namespace vr360 {

struct AppOptions {
    std::optional<std::filesystem::path> dataDir;
    std::optional<std::string> backendUrl;
    std::optional<std::string> appKey;
    std::optional<std::filesystem::path> scriptFile;
    // Where to write each frame's wall-clock work time (one line per frame, for the benchmark).
    std::optional<std::filesystem::path> frameTimesFile;
    std::optional<long long> frames;
    // A viewer profile to scan (a file; a phone would scan the viewer's code).
    std::optional<std::string> viewerProfile;
    // `--open LINK`: the app starts on this content in this view (core/ViewLink.h), looked for in
    // `openChannel` when given (`--channel ID` beside it), else in every channel.
    std::optional<ViewLink> openLink;
    std::optional<std::string> openChannel;
    bool offline = false;
    bool fixedStep = false;
    // Prints each script line as it starts ("script: line N: TEXT"): the page's tests follow a
    // script on the browser's console.
    bool reportScript = false;
    bool demo = false;
    bool offscreen = false;
    bool help = false;
    bool version = false;
    // The log's information lines on the terminal too (they always go to the log file).
    bool verbose = false;
    int windowWidth = 1280;
    int windowHeight = 720;
    // A subcommand (channels, contents, install, installed, remove) with the arguments and
    // flags of its own (the shared flags above are parsed into their fields).
    std::vector<std::string> subcommand;
};

struct ParseResult {
    AppOptions options;
    std::string error;  // empty when the command line was understood
};

ParseResult ParseAppOptions(const std::vector<std::string>& args);
const char* AppUsage();

}  // namespace vr360
