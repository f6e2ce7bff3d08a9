/*
 * Tests names against the path rules and builds paths from those that pass. Both check modes end
 * in CheckComponentBody, and the two join methods run the matching check before they touch the
 * directory path. In the checks an empty optional means success, and a value is the text of the
 * first rule broken.
 */
#include "engine/storage/SafeName.h"

namespace vr360 {

namespace {

// The component rules apart from "/", which the path mode splits on.
std::optional<std::string> CheckComponentBody(std::string_view name) {
    if (name.empty()) return "empty name";
    // Stands before the leading "." rule, which would otherwise catch both names with a less exact
    // text.
    if (name == "." || name == "..") return SafeName::Quote(name) + " is no name";
    if (name.front() == '.') return "leading \".\"";
    for (const char c : name) {
        // Where char is signed, a UTF-8 byte such as 0xC3 is negative and would pass for a control
        // character without this.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\') return "backslash";
        if (byte == 0) return "NUL character";
        if (byte < 0x20 || byte == 0x7F) return "control character";
    }
    return std::nullopt;
}

}  // namespace

std::string SafeName::Quote(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string quoted = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\' || c == '"') {
            quoted += '\\';
            quoted += c;
        } else if (byte < 0x20 || byte == 0x7F) {
            quoted += "\\x";
            // High half first: byte 0x1B becomes \x1B.
            quoted += kHex[byte >> 4];
            quoted += kHex[byte & 0xF];
        } else {
            quoted += c;
        }
    }
    quoted += '"';
    return quoted;
}

std::optional<std::string> SafeName::CheckComponent(std::string_view name) {
    if (name.find('/') != std::string_view::npos) return "\"/\" in a single name";
    return CheckComponentBody(name);
}

std::optional<std::string> SafeName::CheckRelativePath(std::string_view path) {
    if (path.empty()) return "empty name";
    if (path.front() == '/') return "absolute path";
    // The component rules allow ":", so "C:x" has to be caught here.
    if (path.size() >= 2 && path[1] == ':' &&
        ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'))) {
        return "drive letter";
    }
    // For "a//b" the second round begins and ends at 2, and the empty component is refused. For
    // "a/" the last round begins at the path's size, which substr permits, and is refused
    // likewise.
    std::size_t begin = 0;
    while (true) {
        const std::size_t end = path.find('/', begin);
        const std::string_view component = path.substr(begin, end == std::string_view::npos ? path.npos : end - begin);
        if (auto rule = CheckComponentBody(component)) return "component " + Quote(component) + ": " + *rule;
        if (end == std::string_view::npos) return std::nullopt;
        begin = end + 1;
    }
}

std::optional<std::filesystem::path> SafeName::JoinComponent(const std::filesystem::path& dir, std::string_view name) {
    // A value here is a broken rule, so true means refused.
    if (CheckComponent(name)) return std::nullopt;
    return dir / std::filesystem::path(std::string(name));
}

std::optional<std::filesystem::path> SafeName::JoinRelative(const std::filesystem::path& dir, std::string_view path) {
    if (CheckRelativePath(path)) return std::nullopt;
    // The check matters to the join itself: operator/ drops `dir` when its right side is absolute.
    return dir / std::filesystem::path(std::string(path));
}

}  // namespace vr360
