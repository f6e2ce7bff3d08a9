#pragma once
// Files of the source tree that tests read as data (package lists, asset texts).

#include <filesystem>
#include <string>

namespace vr360::test {

// The source directory this build was configured from, plus `relative`.
std::filesystem::path SourceFile(const std::string& relative);

}  // namespace vr360::test
