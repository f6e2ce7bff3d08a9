#pragma once
// SafeName: the rule a name from the network or from a package must pass before it becomes a
// path on disk, in two modes.
//
// - A single path component (content ids, package and thumbnail file names): not empty, not "."
//   or "..", no leading ".", and no "/", backslash, NUL or other control character (bytes below
//   0x20 and 0x7F). Other bytes, UTF-8 included, are allowed.
// - A relative path that stays inside a given directory (zip entries, manifest file names): not
//   absolute, no drive letter ("C:"), and every component between "/" a safe single component.
//   So "a//b", "a/./b" and "a/" are refused as well: an empty or "." component is no name.
//
// Each check returns the rule that the name breaks, or nothing when it is safe; the rule texts
// are short phrases meant to follow "refused: " in a log line or error.
//
// Threads: any; pure functions.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vr360 {

class SafeName {
public:
    // The rule broken by `name` as a single path component, or nullopt when it is safe.
    static std::optional<std::string> CheckComponent(std::string_view name);
    // The rule broken by `path` as a relative path inside a directory, or nullopt when safe.
    static std::optional<std::string> CheckRelativePath(std::string_view path);

    static bool IsSafeComponent(std::string_view name) { return !CheckComponent(name); }
    static bool IsSafeRelativePath(std::string_view path) { return !CheckRelativePath(path); }

    // `dir` / `name` when `name` is a safe component, else nullopt.
    static std::optional<std::filesystem::path> JoinComponent(const std::filesystem::path& dir, std::string_view name);
    // `dir` / `path` when `path` is a safe relative path, else nullopt.
    static std::optional<std::filesystem::path> JoinRelative(const std::filesystem::path& dir, std::string_view path);

    // `text` in double quotes for a log line, with control bytes, backslash and quotes escaped
    // (\xNN, \\, \"), so a hostile name cannot forge or break the line.
    static std::string Quote(std::string_view text);
};

}  // namespace vr360
