/*
 * Turns a file name from a manifest into a path inside the package and loads the file's bytes.
 * PackageFile builds the path, ReadBinaryFile does the reading, and ReadTextFile is the same read
 * with its bytes copied into a string. A refused name is only logged, while a failed read reports
 * through `error`.
 */
#include "package/PackageFiles.h"


#include "engine/Log.h"
#include "engine/storage/FileStore.h"
#include "engine/storage/SafeName.h"

namespace vr360 {

std::optional<std::filesystem::path> PackageFile(const std::string& packageDir, const std::optional<std::string>& name,
                                                 std::string_view what) {
    if (!name) {
        Log::Info(std::string(what) + ": no file name");
        return std::nullopt;
    }
    if (auto broken = SafeName::CheckRelativePath(*name)) {
        Log::Info(std::string(what) + ": " + SafeName::Quote(*name) + " refused: " + *broken);
        return std::nullopt;
    }
    // Joined only after the check: `/` drops its left side when the right one is absolute.
    return std::filesystem::path(packageDir) / *name;
}

std::optional<std::string> ReadTextFile(const std::filesystem::path& file, std::string& error) {
    std::optional<std::vector<std::uint8_t>> bytes = ReadBinaryFile(file, error);
    if (!bytes) return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

// Installed files are read through the file store: in the browser their bytes are kept outside
// the data directory.
std::optional<std::vector<std::uint8_t>> ReadBinaryFile(const std::filesystem::path& file, std::string& error) {
    std::error_code ec;
    // With `ec` given this doesn't throw; a directory, or a path whose status can't be read,
    // counts as no file.
    if (!std::filesystem::is_regular_file(file, ec)) {
        error = "no file " + file.string();
        return std::nullopt;
    }
    std::optional<std::vector<std::uint8_t>> bytes = ReadStoredFile(file, ec);
    if (!bytes) error = "cannot read " + file.string() + ": " + ec.message();
    return bytes;
}

std::string_view StripByteOrderMark(std::string_view text) {
    constexpr std::string_view kBom = "\xEF\xBB\xBF";
    // substr stops at the end of a shorter text, so an empty one compares unequal and comes back
    // unchanged.
    if (text.substr(0, kBom.size()) == kBom) text.remove_prefix(kBom.size());
    return text;
}

}  // namespace vr360
