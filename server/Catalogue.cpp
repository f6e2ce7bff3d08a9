/*
 * Turns the catalogue file into an immutable snapshot and replaces it when the file changes. Load
 * and Current go through ReloadIfChanged, which compares the file's stat data with the last seen,
 * reads the text and parses it. Parsing keeps the channels as they are and collects the normalised
 * relative paths they name, split into open files, downloads by container and playlist folders.
 * One mutex guards the swap, and a flag set under it lets one thread read the file while others go
 * on with the old snapshot. A failed reload leaves that snapshot in place.
 */
#include "server/Catalogue.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// Gives "line:column", both from 1. For "{", a newline, a space and "x" with byte 4, end is 3, the
// newline at index 1 moves lineStart to 2, and the result is "2:2". Columns count bytes, not
// characters.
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
    return NormalFilePath(value);
}

std::optional<std::string> NormalFilePath(const std::string& value) {
    std::string out;
    std::size_t start = 0;
    while (start <= value.size()) {
        std::size_t slash = value.find('/', start);
        if (slash == std::string::npos) slash = value.size();
        const std::string segment = value.substr(start, slash - start);
        start = slash + 1;
        // Dropping these turns "/a//./b/" into "a/b", so a leading slash does not make the path
        // absolute. A ".." is refused rather than resolved, even in "a/../b".
        if (segment.empty() || segment == ".") continue;
        if (segment == ".." || segment.find('\\') != std::string::npos || segment.find('\0') != std::string::npos)
            return std::nullopt;
        if (!out.empty()) out += '/';
        out += segment;
    }
    if (out.empty()) return std::nullopt;
    return out;
}

std::string CatalogueTooLargeError(std::uintmax_t size) {
    return std::string(kFileName) + " is " + std::to_string(size) + " bytes, over the " +
           std::to_string(kMaxCatalogueBytes >> 20) + " MiB a catalogue may have";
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
                if (auto v = StringField(content, "streaming_url")) {
                    if (auto path = RelativeFilePath(*v); path && IsPlaylistPath(*path)) {
                        // For "live/a/main.m3u8" the folder is "live/a". A playlist at the top has
                        // an empty parent, which would stand for the whole directory, so it is not
                        // added.
                        const std::string folder = std::filesystem::path(*path).parent_path().string();
                        if (!folder.empty()) catalogue.PlaylistFolders.insert(folder);
                    }
                }
                if (auto v = StringField(content, "download_url")) {
                    if (auto path = RelativeFilePath(*v)) {
                        auto container = StringField(content, "container");
                        // ParseAccessTarget takes a request's container from its first path
                        // segment, so a name with a slash could never match. Such a content is
                        // logged and its file left out of BlobFiles, while the rest of the
                        // catalogue still loads.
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

bool IsPlaylistPath(const std::string& relative) {
    // The query is cut first, so "a.M3U8?x=1" has the tail ".M3U8", which is lowered and matches.
    const std::string path = relative.substr(0, relative.find('?'));
    if (path.size() < 5) return false;
    std::string tail = path.substr(path.size() - 5);
    for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return tail == ".m3u8";
}

bool Catalogue::IsDownload(const std::string& relative) const {
    for (const auto& [container, paths] : BlobFiles)
        if (paths.count(relative)) return true;
    return false;
}

CatalogueStore::CatalogueStore(std::filesystem::path directory) : mDirectory(std::move(directory)) {}

bool CatalogueStore::Load() {
    {
        // Forgetting the last look makes the comparison in ReloadIfChanged fail, so an unchanged
        // file is read again unless another thread is reading it now. The lock ends before that
        // call because ReloadIfChanged takes the same non-recursive mutex.
        std::lock_guard lock(mMutex);
        mSeen = false;
    }
    ReloadIfChanged();
    std::lock_guard lock(mMutex);
    // An older catalogue still counts, so a repeated load that fails returns true.
    return mCatalogue != nullptr;
}

std::shared_ptr<const Catalogue> CatalogueStore::Current() {
    ReloadIfChanged();
    std::lock_guard lock(mMutex);
    return mCatalogue;
}

std::optional<std::string> ReadCatalogueText(const std::filesystem::path& path, std::string& error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = "cannot read " + path.string() + ": " + std::strerror(errno);
        return std::nullopt;
    }
    struct stat info {};
    // Checks the opened file itself: the path may by now name another file than it did at the stat
    // in ReloadIfChanged.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        error = "cannot read " + path.string() + ": not a regular file";
        return std::nullopt;
    }
    if (static_cast<std::uintmax_t>(info.st_size) > kMaxCatalogueBytes) {
        ::close(fd);
        error = CatalogueTooLargeError(static_cast<std::uintmax_t>(info.st_size));
        return std::nullopt;
    }
    std::string text;
    char buffer[64 * 1024];
    for (;;) {
        // A file that grows while it is read stops at the limit, too.
        if (text.size() > kMaxCatalogueBytes) {
            ::close(fd);
            error = CatalogueTooLargeError(text.size());
            return std::nullopt;
        }
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = "cannot read " + path.string() + ": " + std::strerror(errno);
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return text;
}

bool CatalogueStore::ReloadIfChanged() {
    const std::filesystem::path path = mDirectory / kFileName;
    // The lock guards only the store's fields: the file is looked at, read and parsed without
    // it, so a slow or stuck file never holds up requests that only need the current catalogue.
    struct stat info {};
    const bool found = ::stat(path.c_str(), &info) == 0;
    // Saved at once, since later calls may overwrite errno before the message is built.
    const int statError = errno;
    {
        std::lock_guard lock(mMutex);
        if (!found) {
            // Current comes here on each call, so a file that stays missing is logged once: mSeen
            // and mError are then set, and the branch is skipped until a good load clears mError
            // or Load resets mSeen.
            if (!mSeen || mError.empty()) {
                mError = "cannot read " + path.string() + ": " + std::strerror(statError);
                // The first load's failure is the caller's to report; a reload's is logged here.
                if (mCatalogue) Log::Error(mError + " (keeping the last good catalogue)");
            }
            mSeen = true;
            return false;
        }
        const std::int64_t time = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
        const auto size = static_cast<std::uintmax_t>(info.st_size);
        // The inode catches a file renamed into place with equal time and size. The mode catches a
        // change of permissions, so a file that could not be opened is tried again once they
        // change.
        const bool same = mSeen && time == mTime && size == mSize && info.st_ino == mInode && info.st_mode == mMode;
        if (same || mReloading) return false;  // unchanged, or another thread reads it now
        // Recorded before the read, so a broken file is not parsed again on each request, and a
        // change of time or size made during the read is noticed by a later call.
        mSeen = true;
        mTime = time;
        mSize = size;
        mInode = info.st_ino;
        mMode = info.st_mode;
        mReloading = true;
    }
    std::string error;
    std::optional<Catalogue> parsed;
    if (!S_ISREG(info.st_mode)) {
        error = "cannot read " + path.string() + ": not a regular file";
    } else if (std::optional<std::string> text = ReadCatalogueText(path, error)) {
        parsed = ParseCatalogue(*text, error);
    }
    {
        std::lock_guard lock(mMutex);
        mReloading = false;
        if (!parsed) {
            mError = error;
            if (mCatalogue) Log::Error(error + " (keeping the last good catalogue)");
            return false;
        }
        mError.clear();
        // Swaps the pointer and leaves the old object alone, so a caller holding the previous
        // snapshot keeps reading it unchanged.
        mCatalogue = std::make_shared<const Catalogue>(std::move(*parsed));
        Log::Info("catalogue loaded: " + std::to_string(mCatalogue->Channels.size()) + " channels");
    }
    // Runs after the lock is released, so a listener may call Current, which would otherwise lock
    // the mutex twice on one thread.
    if (mLoaded) mLoaded();
    return true;
}

}  // namespace vr360::server
