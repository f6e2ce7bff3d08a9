#pragma once
// The catalogue subcommands of vr360, run without a window:
//   vr360 channels [--json]
//   vr360 contents CHANNEL_ID [--json]
// with the backend flags --backend URL / --app-key KEY (or their environment and config.json
// forms, see service/BackendConfig.h). They ask the backend through CatalogueManager and print
// a table, or with --json the records as received (their string fields, in display order).
// `contents` asks the channel list first: a channel it does not list is an error. A backend that
// cannot be reached, refuses the key or answers something that is not a catalogue ends the
// command with a message on stderr (the same one in every command, BackendQueries.h) and a
// non-zero exit; so does --offline, before anything is sent. Results go to stdout, and text
// from the catalogue is printed escaped (PrintableText.h).

#include <string>
#include <vector>

namespace vr360 {

// `args` are the arguments after the program name, starting with the subcommand. Runs in the
// current engine (its HTTP backend and job runner). Returns the exit code: 0 on success, 1 when the backend failed, the channel is not listed or --offline
// holds, 2 for a usage or settings error.
int RunCatalogueCommand(const std::vector<std::string>& args);

}  // namespace vr360
