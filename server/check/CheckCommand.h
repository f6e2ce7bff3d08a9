#pragma once
// `vr360-server check DIR`: prints every finding of the publisher's check of DIR on stdout, one
// line each, then the summary line. Exit code 0 when nothing would fail in the app (warnings
// alone included), 1 when something would, 2 for a wrong command line.

#include <string>
#include <vector>

namespace vr360::server::check {

// `args` are the arguments after "check".
int RunCheckCommand(const std::vector<std::string>& args);

}  // namespace vr360::server::check
