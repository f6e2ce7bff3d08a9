#include "package/PackageFiles.h"

#include <fstream>
#include <iterator>

#include "engine/Log.h"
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
    return std::filesystem::path(packageDir) / *name;
}

std::optional<std::string> ReadTextFile(const std::filesystem::path& file, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "cannot open " + file.string();
        return std::nullopt;
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        error = "cannot read " + file.string();
        return std::nullopt;
    }
    return text;
}

std::optional<std::vector<std::uint8_t>> ReadBinaryFile(const std::filesystem::path& file, std::string& error) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        error = "no file " + file.string();
        return std::nullopt;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "cannot open " + file.string();
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        error = "cannot read " + file.string();
        return std::nullopt;
    }
    return bytes;
}

std::string_view StripByteOrderMark(std::string_view text) {
    constexpr std::string_view kBom = "\xEF\xBB\xBF";
    if (text.substr(0, kBom.size()) == kBom) text.remove_prefix(kBom.size());
    return text;
}

}  // namespace vr360
