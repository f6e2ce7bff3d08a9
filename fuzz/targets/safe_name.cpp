// The safe-name rule on any bytes, in both modes, with its joins and its log quoting. Checks
// the rule against its own definition (a safe component has no "/", backslash or control byte
// and is not "", "." or ".." nor starts with "."; a safe path is such components between single
// "/"), that a join never leaves its directory, and that a quoted name is one clean line from
// which the name can be read back.

#include <cstdint>
#include <string_view>

#include "FuzzSupport.h"
#include "PathChecks.h"
#include "engine/storage/SafeName.h"

namespace {

bool ComponentByDefinition(std::string_view name) {
    if (name.empty() || name.front() == '.') return false;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || byte < 0x20 || byte == 0x7F) return false;
    }
    return true;
}

bool PathByDefinition(std::string_view path) {
    if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]))) return false;
    std::size_t begin = 0;
    while (true) {
        const std::size_t end = path.find('/', begin);
        if (!ComponentByDefinition(path.substr(begin, end == std::string_view::npos ? path.npos : end - begin))) return false;
        if (end == std::string_view::npos) return true;
        begin = end + 1;
    }
}

// Reads a quoted text back; false when it is not exactly what Quote writes.
bool Unquote(const std::string& quoted, std::string& out) {
    if (quoted.size() < 2 || quoted.front() != '"' || quoted.back() != '"') return false;
    for (std::size_t i = 1; i + 1 < quoted.size(); ++i) {
        const char c = quoted[i];
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || c == '"') return false;
        if (c != '\\') {
            out += c;
            continue;
        }
        if (i + 2 >= quoted.size()) return false;
        const char next = quoted[++i];
        if (next == '\\' || next == '"') {
            out += next;
        } else if (next == 'x' && i + 3 < quoted.size()) {
            out += static_cast<char>(std::stoi(quoted.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vr360;
    const std::string name = fuzz::Text(data, size);
    const bool component = SafeName::IsSafeComponent(name);
    const bool path = SafeName::IsSafeRelativePath(name);
    FUZZ_CHECK(component == ComponentByDefinition(name));
    FUZZ_CHECK(path == PathByDefinition(name));
    // A drive letter ("C:") is only a rule of the path mode.
    if (component && !(name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]))))
        FUZZ_CHECK(path);

    const std::filesystem::path dir = "/data/contents";
    const auto joinedComponent = SafeName::JoinComponent(dir, name);
    FUZZ_CHECK(joinedComponent.has_value() == component);
    fuzz::CheckInside(dir, joinedComponent);
    if (joinedComponent) FUZZ_CHECK(joinedComponent->parent_path() == dir);
    const auto joinedPath = SafeName::JoinRelative(dir, name);
    FUZZ_CHECK(joinedPath.has_value() == path);
    fuzz::CheckInside(dir, joinedPath);

    std::string back;
    FUZZ_CHECK(Unquote(SafeName::Quote(name), back));
    FUZZ_CHECK(back == name);
    return 0;
}
