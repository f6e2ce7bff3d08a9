#pragma once
// Catalogue: the parsed DIR/catalogue.json of vr360-server, and CatalogueStore, which keeps the
// last good catalogue and re-reads the file when it changes.
//
// Format: {"channels": [CHANNEL, ...]}; a CHANNEL holds the channel fields and a "contents"
// array of content objects. Values pass to clients as they are. A thumbnail_url, streaming_url
// or download_url without a scheme names a file under DIR; those files, and only those, are
// what the server hands out (/files/ for thumbnails and streams, /blobs/CONTAINER/ for the
// downloads of contents of that container), with the files under a streamed HLS playlist's
// folder (its renditions and segments).
//
// Threads: CatalogueStore::Current() may be called from any server thread; it returns an
// immutable snapshot that stays valid while held. Only regular files are read (a FIFO or device
// named catalogue.json is refused, never waited on), and never under the store's lock.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

namespace vr360::server {

struct Catalogue {
    nlohmann::ordered_json Channels = nlohmann::ordered_json::array();
    std::set<std::string> OpenFiles;                          // relative paths served under /files/
    std::map<std::string, std::set<std::string>> BlobFiles;   // container -> paths under /blobs/
    // The folders of the HLS playlists (".m3u8") that streaming_url names: every file under one
    // (its renditions' playlists and segments) is served under /files/ too, except a download
    // (BlobFiles), which stays behind its token. A playlist directly in DIR lists no folder.
    std::set<std::string> PlaylistFolders;

    bool IsDownload(const std::string& relative) const;
};

// Whether `relative` names an HLS playlist (".m3u8", any case).
bool IsPlaylistPath(const std::string& relative);

// A relative file reference in normal form ("a/b.jpg"), or none when `value` is an absolute
// URL, empty, or would leave its directory ("..").
std::optional<std::string> RelativeFilePath(const std::string& value);
// The normal form of a relative path ("a//./b" is "a/b"), or none when it is empty or would
// leave its directory. Unlike RelativeFilePath it never reads `value` as a URL: a request path
// of a listed file ("a:b/x.jpg", listed as "./a:b/x.jpg") is a path whatever it contains.
std::optional<std::string> NormalFilePath(const std::string& value);

// The most bytes a catalogue.json may have (far above any real catalogue, and at or above what
// the app takes in a list reply): a larger one is refused before it is read, as a file that does
// not parse is.
inline constexpr std::uintmax_t kMaxCatalogueBytes = std::uintmax_t{256} << 20;
// "catalogue.json is N bytes, over the 256 MiB a catalogue may have"
std::string CatalogueTooLargeError(std::uintmax_t size);

// The whole of the catalogue file `path`, or none with `error` set: opened without blocking (a
// FIFO or device put in its place would otherwise block the open, or the read, for ever),
// refused unless it is a regular file, and refused past kMaxCatalogueBytes without reading it.
std::optional<std::string> ReadCatalogueText(const std::filesystem::path& path, std::string& error);

// Parses catalogue text; on failure returns none and sets `error` (with line and column for
// JSON syntax errors). Text nested deeper than 256 arrays and objects is refused like text that
// does not parse: replies are written from the catalogue by recursive walks.
std::optional<Catalogue> ParseCatalogue(const std::string& text, std::string& error);

class CatalogueStore {
public:
    explicit CatalogueStore(std::filesystem::path directory);

    // Reads the file; false (with Error()) when there is no good catalogue at all.
    bool Load();
    // The current catalogue; re-reads the file first when its time or size changed. A file that
    // does not parse is reported once and the last good catalogue stays.
    std::shared_ptr<const Catalogue> Current();
    const std::string& Error() const { return mError; }
    const std::filesystem::path& Directory() const { return mDirectory; }
    // Called, without the store's lock, after every load that gave a new good catalogue; set
    // before the first Load.
    void SetLoadedListener(std::function<void()> listener) { mLoaded = std::move(listener); }

private:
    bool ReloadIfChanged();

    std::filesystem::path mDirectory;
    std::mutex mMutex;
    std::shared_ptr<const Catalogue> mCatalogue;
    std::int64_t mTime = 0;  // nanoseconds
    std::uintmax_t mSize = 0;
    std::uint64_t mInode = 0;
    std::uint32_t mMode = 0;
    bool mSeen = false;
    bool mReloading = false;
    std::string mError;
    std::function<void()> mLoaded;
};

}  // namespace vr360::server
