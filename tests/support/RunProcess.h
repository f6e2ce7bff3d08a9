#pragma once
// Runs a program to completion and returns its exit code and output (stdout and stderr
// together, or apart), for end-to-end tests of the real binaries.

#include <filesystem>
#include <string>
#include <vector>

namespace vr360::test {

struct ProcessResult {
    int exitCode = -1;
    std::string output;
    std::string errors;  // stderr, when RunProcessSeparated kept it apart
};

// `args` excludes the program itself. Gives up (and kills the program) after `timeoutSeconds`.
ProcessResult RunProcess(const std::filesystem::path& program, const std::vector<std::string>& args,
                         int timeoutSeconds = 60);

// The same with stdout in `output` and stderr in `errors`, for what goes to which.
ProcessResult RunProcessSeparated(const std::filesystem::path& program, const std::vector<std::string>& args,
                                  int timeoutSeconds = 60);

// A file of this build: the build directory (VR360_BUILD_DIR when set) plus `relative`.
std::filesystem::path BuildArtifact(const std::string& relative);

}  // namespace vr360::test
