/*
 * Joins a relative path to the source directory compiled in as a macro.
 */
#include "support/SourceTree.h"

namespace vr360::test {

std::filesystem::path SourceFile(const std::string& relative) { return std::filesystem::path(VR360_SOURCE_DIR) / relative; }

}  // namespace vr360::test
