#pragma once
// OthersCanRead: whether users other than the file's owner can read a file of the catalogue
// directory. nginx serves the files itself and its workers run as an unprivileged user of their
// own, so a file that only its owner may read (0600), or one under a directory others cannot
// enter (0700), is answered with 403 through nginx while vr360-server itself serves it. `check`
// and `nginx-config` warn about such files; nothing is changed.
//
// Any thread; reads the file system (stat of the file and of each directory above it).

#include <filesystem>
#include <string>

namespace vr360::server {

// Why other users cannot read `file` (an existing path, links followed): "" when they can;
// otherwise "other users cannot read it" or "other users cannot enter DIR" for the first
// directory on its way (from "/") that they cannot search.
inline constexpr const char* kCannotReadIt = "other users cannot read it";
std::string WhyOthersCannotRead(const std::filesystem::path& file);

}  // namespace vr360::server
