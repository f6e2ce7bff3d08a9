#include "server/Catalogue.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

#include "engine/Log.h"
#include "engine/net/JsonReader.h"

namespace vr360::server {
namespace {

constexpr const char* kFileName = "catalogue.json";

bool IsAbsoluteUrl(const std::string& value) {
    const auto colon = value.find(':');
    if (colon == std::string::npos || colon == 0) return false;
    for (std::size_t i = 0; i < colon; ++i) {
        const char c = value[i];
        const bool ok = std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
        if (!ok) return false;
    }
    return true;
}

std::string LineColumn(const std::string& text, std::size_t byte) {
    // nlohmann counts the offending byte from 1.
    const std::size_t end = std::min(byte > 0 ? byte - 1 : 0, text.size());
    std::size_t line = 1;
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < end; ++i) {
        if (text[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    }
    return std::to_string(line) + ":" + std::to_string(end - lineStart + 1);
}

std::optional<std::string> StringField(const nlohmann::ordered_json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

}  // namespace

std::optional<std::string> RelativeFilePath(const std::string& value) {
    if (value.empty() || IsAbsoluteUrl(value)) return std::nullopt;
    std::string out;
    std::size_t start = 0;
    while (start <= value.size()) {
        std::size_t slash = value.find('/', start);
        if (slash == std::string::npos) slash = value.size();
        const std::string segment = value.substr(start, slash - start);
        start = slash + 1;
        if (segment.empty() || segment == ".") continue;
        if (segment == ".." || segment.find('\\') != std::string::npos || segment.find('\0') != std::string::npos)
            return std::nullopt;
        if (!out.empty()) out += '/';
        out += segment;
    }
    if (out.empty()) return std::nullopt;
    return out;
}

std::optional<Catalogue> ParseCatalogue(const std::string& text, std::string& error) {
    // Parsed once with the nesting limit: the channels are moved into the catalogue and dumped
    // into every reply, and both walks recurse, so a deeply nested file is refused here.
    std::size_t errorByte = 0;
    std::string parseError;
    std::optional<nlohmann::ordered_json> parsed = ParseJson<nlohmann::ordered_json>(text, parseError, kMaxJsonDepth, &errorByte);
    if (!parsed) {
        error = std::string(kFileName) + ":" + (errorByte > 0 ? LineColumn(text, errorByte) + ": " : std::string(" ")) + parseError;
        return std::nullopt;
    }
    nlohmann::ordered_json& root = *parsed;
    if (!root.is_object()) {
        error = std::string(kFileName) + ": the top level is not an object";
        return std::nullopt;
    }
    auto channels = root.find("channels");
    if (channels == root.end() || !channels->is_array()) {
        error = std::string(kFileName) + ": \"channels\" is missing or not an array";
        return std::nullopt;
    }
    Catalogue catalogue;
    for (std::size_t i = 0; i < channels->size(); ++i) {
        const auto& channel = (*channels)[i];
        if (!channel.is_object()) {
            error = std::string(kFileName) + ": channel " + std::to_string(i) + " is not an object";
            return std::nullopt;
        }
        if (auto contents = channel.find("contents"); contents != channel.end()) {
            if (!contents->is_array()) {
                error = std::string(kFileName) + ": \"contents\" of channel " + std::to_string(i) + " is not an array";
                return std::nullopt;
            }
            for (std::size_t k = 0; k < contents->size(); ++k) {
                const auto& content = (*contents)[k];
                if (!content.is_object()) {
                    error = std::string(kFileName) + ": content " + std::to_string(k) + " of channel " +
                            std::to_string(i) + " is not an object";
                    return std::nullopt;
                }
                for (const char* key : {"thumbnail_url", "streaming_url"})
                    if (auto v = StringField(content, key))
                        if (auto path = RelativeFilePath(*v)) catalogue.OpenFiles.insert(*path);
                if (auto v = StringField(content, "download_url")) {
                    if (auto path = RelativeFilePath(*v)) {
                        auto container = StringField(content, "container");
                        if (container && !container->empty() && container->find('/') == std::string::npos) {
                            catalogue.BlobFiles[*container].insert(*path);
                        } else {
                            Log::Error(std::string(kFileName) + ": content " + std::to_string(k) + " of channel " +
                                       std::to_string(i) + " has a relative download_url but no usable container");
                        }
                    }
                }
            }
        }
        if (auto v = StringField(channel, "thumbnail_url"))
            if (auto path = RelativeFilePath(*v)) catalogue.OpenFiles.insert(*path);
    }
    catalogue.Channels = std::move(*channels);
    return catalogue;
}

CatalogueStore::CatalogueStore(std::filesystem::path directory) : mDirectory(std::move(directory)) {}

bool CatalogueStore::Load() {
    std::lock_guard lock(mMutex);
    mSeen = false;
    ReloadIfChanged();
    return mCatalogue != nullptr;
}

std::shared_ptr<const Catalogue> CatalogueStore::Current() {
    std::lock_guard lock(mMutex);
    ReloadIfChanged();
    return mCatalogue;
}

bool CatalogueStore::ReloadIfChanged() {
    const std::filesystem::path path = mDirectory / kFileName;
    std::error_code ec;
    const auto time = std::filesystem::last_write_time(path, ec);
    if (ec) {
        if (!mSeen || mError.empty()) {
            mError = "cannot read " + path.string() + ": " + ec.message();
            Log::Error(mError);
        }
        mSeen = true;
        return false;
    }
    const auto size = std::filesystem::file_size(path, ec);
    if (mSeen && time == mTime && size == mSize) return false;
    mSeen = true;
    mTime = time;
    mSize = size;

    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string error;
    std::optional<Catalogue> parsed = in ? ParseCatalogue(text.str(), error) : std::nullopt;
    if (!in) error = "cannot read " + path.string();
    if (!parsed) {
        mError = error;
        Log::Error(mCatalogue ? error + " (keeping the last good catalogue)" : error);
        return false;
    }
    mError.clear();
    mCatalogue = std::make_shared<const Catalogue>(std::move(*parsed));
    Log::Info("catalogue loaded: " + std::to_string(mCatalogue->Channels.size()) + " channels");
    return true;
}

}  // namespace vr360::server
