#pragma once
// WebAppFiles: the browser build of the app, served by vr360-server at "/" from a directory
// (`serve --web-app DIR`; by default the "web" folder of the installed or staged assets). What
// each reply of it carries:
//   - the isolation headers (kIsolationHeaders): the app's threads need SharedArrayBuffer, which
//     a browser gives only to a page that is cross-origin isolated;
//   - its media type (application/wasm among them; one table, also written into nginx's);
//   - FILE.br or FILE.gz in FILE's place when it lies beside FILE and the client accepts that
//     coding (Content-Encoding, Vary: Accept-Encoding);
//   - an ETag of the file's size and modification time (a reply per coding), answered with 304
//     when the client has it; names with a content hash ("vr360.3f2a9c01.wasm") are cached for
//     a year as immutable, every other name (the page, the service worker, the manifest) with
//     "no-cache": the browser asks again each time, so a new build replaces an old one at once.
// Only regular files inside the directory are served; no dot-file, no ".." and no symbolic
// link that leads out of it. "/" and a path ending in "/" name that folder's index.html.
//
// Threads: any; Resolve reads the file system and keeps nothing between calls.

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace vr360::server {

// Headers of every reply of the web app, in the server and in nginx's configuration alike.
inline constexpr std::array<std::pair<const char*, const char*>, 3> kIsolationHeaders{{
    {"Cross-Origin-Opener-Policy", "same-origin"},
    {"Cross-Origin-Embedder-Policy", "require-corp"},
    {"Cross-Origin-Resource-Policy", "same-origin"},
}};

// The catalogue's thumbnails, streams and packages, which the isolated page loads without CORS:
// the page's own origin and its sibling hosts may embed them.
inline constexpr std::pair<const char*, const char*> kCatalogueResourcePolicy{"Cross-Origin-Resource-Policy",
                                                                              "same-site"};

// The page's settings, answered by the server itself (the application key and where the
// catalogue is); see CatalogueServer.h.
inline constexpr const char* kWebConfigPath = "/vr360-config.json";

struct WebMediaType {
    const char* Extension;  // without the dot, lower case
    const char* Type;
};
// Every media type the web app's files have; any other name is application/octet-stream.
inline constexpr std::array<WebMediaType, 17> kWebMediaTypes{{
    {"html", "text/html; charset=utf-8"},
    {"js", "text/javascript; charset=utf-8"},
    {"mjs", "text/javascript; charset=utf-8"},
    {"css", "text/css; charset=utf-8"},
    {"json", "application/json"},
    {"webmanifest", "application/manifest+json"},
    {"wasm", "application/wasm"},
    {"data", "application/octet-stream"},
    {"png", "image/png"},
    {"jpg", "image/jpeg"},
    {"svg", "image/svg+xml"},
    {"ico", "image/x-icon"},
    {"ttf", "font/ttf"},
    {"otf", "font/otf"},
    {"woff2", "font/woff2"},
    {"txt", "text/plain; charset=utf-8"},
    {"mp3", "audio/mpeg"},
}};
std::string WebMediaTypeOf(const std::string& fileName);

// Whether an Accept-Encoding header value accepts `coding` ("br", "gzip"): named, or matched by
// "*", with a q-value above 0.
bool AcceptsEncoding(std::string_view acceptEncoding, std::string_view coding);

// Whether an If-None-Match header value names `etag` (or is "*"); weak tags compare as strong.
bool MatchesEtag(std::string_view ifNoneMatch, std::string_view etag);

// Whether a file name carries a content hash of 8 or more hex digits as a part of its own
// ("vr360.3f2a9c01.wasm", "app-0123abcd.js").
bool IsHashedName(std::string_view fileName);

struct WebAppReply {
    int Status = 404;                   // 200, 304 or 404
    std::filesystem::path File;         // what to send (200): the file or its .br/.gz beside it
    std::string ContentType;
    std::string ContentEncoding;        // "", "br" or "gzip"
    std::string ETag;
    std::string CacheControl;
    bool VaryEncoding = false;          // a compressed form exists, so replies differ by coding
};

class WebAppFiles {
public:
    // `root` need not exist (then every request is 404 and Available() is false).
    explicit WebAppFiles(std::filesystem::path root);

    bool Available() const { return !mRoot.empty(); }
    const std::filesystem::path& Root() const { return mRoot; }

    // The reply for a request of `urlPath` (decoded, starting with '/').
    WebAppReply Resolve(const std::string& urlPath, std::string_view acceptEncoding,
                        std::string_view ifNoneMatch) const;

private:
    std::filesystem::path mRoot;  // canonical; empty when the directory does not exist
};

// The web app's default directory: "web" in the assets directory of an installed program or of
// the build tree (engine/AssetPaths.h); none when neither has one.
std::optional<std::filesystem::path> DefaultWebAppDirectory();

}  // namespace vr360::server
