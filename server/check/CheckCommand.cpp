#include "server/check/CheckCommand.h"

#include <filesystem>
#include <iostream>

#include "engine/Log.h"
#include "server/check/CatalogueCheck.h"

namespace vr360::server::check {

int RunCheckCommand(const std::vector<std::string>& args) {
    if (args.size() != 1 || args[0].empty() || args[0][0] == '-') {
        std::cerr << "usage: vr360-server check DIR\n";
        return 2;
    }
    const std::filesystem::path dir = args[0];
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) {
        std::cerr << "vr360-server: not a directory: " << dir.string() << "\n";
        return 1;
    }
    // The readers the check shares with the app log what they refuse; the findings say it
    // once, in their own lines.
    Log::SetEcho(false);
    const CheckReport report = CheckCatalogueDirectory(dir);
    for (const CheckFinding& finding : report.findings) std::cout << FindingLine(finding) << "\n";
    std::cout << SummaryLine(report) << std::endl;
    return report.Errors() > 0 ? 1 : 0;
}

}  // namespace vr360::server::check
