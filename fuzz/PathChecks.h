#pragma once
// Properties of paths built from outside names, shared by the fuzz targets.

#include <filesystem>
#include <optional>
#include <string>

#include "FuzzSupport.h"

namespace vr360::fuzz {

// `path` (when given) names something strictly inside `dir`, read lexically: no ".." climbs
// out, no component is empty or ".", and it does not end at `dir` itself.
inline void CheckInside(const std::filesystem::path& dir, const std::optional<std::filesystem::path>& path) {
    if (!path) return;
    const std::string base = dir.string() + "/";
    const std::string text = path->string();
    FUZZ_CHECK(text.compare(0, base.size(), base) == 0);
    const std::filesystem::path rest(text.substr(base.size()));
    FUZZ_CHECK(!rest.empty() && rest.is_relative());
    for (const auto& part : rest) FUZZ_CHECK(part != ".." && part != "." && !part.empty());
    FUZZ_CHECK(path->lexically_normal().string().compare(0, base.size(), base) == 0);
}

}  // namespace vr360::fuzz
