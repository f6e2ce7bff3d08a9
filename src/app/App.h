#pragma once
// The app's entry: parses the command line, sets up the data paths (--data-dir or
// $XDG_DATA_HOME) once for every entry point, then runs a subcommand of the offline library, or
// opens the app at "Menu" and runs its frame loop (with a window, or headless).

namespace vr360 {

int RunApp(int argc, char** argv);

}  // namespace vr360
