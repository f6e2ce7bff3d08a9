#pragma once
// PackageFiles: how the photo players reach the files of an installed package. Every name that
// a manifest gives is joined to the package directory only when it is a safe relative path
// (engine/storage/SafeName.h), so a manifest cannot reach a file outside its package; a refused
// name fails like a missing file, with a log line. Manifests are UTF-8 text with or without a
// byte-order mark.
//
// Threads: any; plain functions. ReadTextFile and ReadBinaryFile touch only the file system.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vr360 {

// `packageDir` / `name` when `name` stays inside the package; none (and a log line naming
// `what`) when it is missing or would leave it.
std::optional<std::filesystem::path> PackageFile(const std::string& packageDir, const std::optional<std::string>& name,
                                                 std::string_view what);

// The whole file; none when it cannot be read (`error` says why).
std::optional<std::string> ReadTextFile(const std::filesystem::path& file, std::string& error);
std::optional<std::vector<std::uint8_t>> ReadBinaryFile(const std::filesystem::path& file, std::string& error);

// `text` without a leading UTF-8 byte-order mark.
std::string_view StripByteOrderMark(std::string_view text);

}  // namespace vr360
