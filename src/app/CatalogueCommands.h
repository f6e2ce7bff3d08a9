#pragma once
// The catalogue subcommands of vr360, run without a window:
//   vr360 channels [--json]
//   vr360 contents CHANNEL_ID [--json]
// with the backend flags --backend URL / --app-key KEY (or their environment and config.json
// forms, see service/BackendConfig.h). They ask the backend through CatalogueManager and print
// a table, or with --json the records as received (their string fields, in display order).
// A backend that cannot be reached, refuses the key or answers something that is not a
// catalogue ends the command with a message on stderr and a non-zero exit.

#include <string>
#include <vector>

namespace vr360 {

// `args` are the arguments after the program name, starting with the subcommand. Returns the
// exit code: 0 on success, 1 when the backend failed, 2 for a usage or settings error.
int RunCatalogueCommand(const std::vector<std::string>& args);

}  // namespace vr360
