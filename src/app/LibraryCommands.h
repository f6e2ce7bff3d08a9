#pragma once
// The library subcommands of vr360, run without a window, on the same installer and on-disk
// layout as the app ("Downlords" under the data directory that --data-dir or $XDG_DATA_HOME
// gives):
//   vr360 install CONTENT_ID [--channel ID]   download and install one content; without
//                                              --channel every channel is searched for it
//   vr360 installed                           content id, title, play type, size on disk
//   vr360 remove CONTENT_ID                   remove an installed content
// install takes the backend flags --backend URL / --app-key KEY (or their environment and
// config.json forms). Each command first sweeps what earlier installs and removals left behind.
// install shows its progress on stderr (a bar on a terminal, a line per tenth elsewhere), its
// result on stdout; under --offline it sends nothing and fails. Ctrl-C cancels it cleanly:
// nothing is left installed or staged.

#include <string>
#include <vector>

namespace vr360 {

// `args` are the arguments after the program name, starting with the subcommand. Returns the
// Runs in the current engine (its data directory, HTTP backend and job runner). Returns the
// exit code: 0 on success (also for a content that is installed already), 1 when the backend,
// the download or the disk failed, the content is unknown or --offline holds, 2 for a usage or
// settings error, 130 when the install was cancelled by Ctrl-C.
int RunLibraryCommand(const std::vector<std::string>& args);

}  // namespace vr360
