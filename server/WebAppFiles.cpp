/*
 * Maps a URL path to a file under a fixed root and works out the status and header values to
 * answer it with; it opens no file and sends nothing. Resolve starts from a 404 reply and returns
 * it unchanged at the first check that fails, so the other fields are filled only for a file that
 * may be served. The path is checked first by its text, then by where it really leads on disk;
 * after that a compressed sibling may take the file's place. The tag is built last from the file
 * chosen, and If-None-Match is compared with it.
 */
#include "server/WebAppFiles.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstdio>
#include <system_error>

#include "engine/AssetPaths.h"

namespace vr360::server {
namespace fs = std::filesystem;
namespace {

std::string Lower(std::string_view text) {
    std::string out(text);
    // The cast to unsigned char matters: tolower is undefined for a negative char other than EOF.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// Calls `each` with every comma-separated item of a header value, trimmed.
template <typename Each>
void ForEachItem(std::string_view list, Each each) {
    while (!list.empty()) {
        const auto comma = list.find(',');
        each(Trim(list.substr(0, comma)));
        // Without a comma the item was the whole rest. "a,,b" yields an empty item in the middle,
        // which callers must tolerate, while "a," yields only "a".
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
}

// The q-value of one Accept-Encoding item ("gzip;q=0.5"): 1 without one, 0 for a bad one.
double QualityOf(std::string_view parameters) {
    double quality = 1.0;
    std::size_t at = 0;
    // Each pass drops everything up to the next ';', so the coding's name is never read as a
    // parameter. For "gzip;q=0.5" the parameter left is "q=0.5".
    while ((at = parameters.find(';')) != std::string_view::npos) {
        parameters.remove_prefix(at + 1);
        const std::string_view parameter = Trim(parameters.substr(0, parameters.find(';')));
        if (parameter.size() >= 2 && (parameter[0] == 'q' || parameter[0] == 'Q') && parameter[1] == '=') {
            const std::string value(parameter.substr(2));
            char* end = nullptr;
            quality = std::strtod(value.c_str(), &end);
            // strtod stops at the first character it cannot use, so "0.5x" leaves `end` on the 'x'
            // and counts as 0, which refuses the coding.
            if (value.empty() || *end != '\0' || quality < 0 || quality > 1) return 0;
        }
    }
    return quality;
}

// A segment of a served path: a plain name, no dot-file ("..", ".git", ".htaccess").
bool IsServableSegment(const std::string& segment) {
    if (segment.empty() || segment[0] == '.') return false;
    // Read as unsigned, the bytes of UTF-8 names are 0x80 and above and pass; as signed chars they
    // would be negative and fail the control character test.
    for (unsigned char c : segment)
        if (c < 0x20 || c == 0x7f || c == '\\') return false;
    return true;
}

struct FileStamp {
    std::uint64_t Size = 0;
    std::int64_t ModifiedNs = 0;
};

std::optional<FileStamp> RegularFileStamp(const fs::path& path) {
    struct stat info {};
    // stat follows symbolic links, so a link to a regular file passes here; InsideRoot decides
    // whether its target may be served. A directory fails, so a folder requested without its final
    // '/' is not found.
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    return FileStamp{static_cast<std::uint64_t>(info.st_size),
                     static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

bool InsideRoot(const fs::path& root, const fs::path& path) {
    std::error_code ec;
    const fs::path real = fs::canonical(path, ec);
    if (ec) return false;
    // Compares whole path components, not characters: with root /srv/web, /srv/web2/a differs at
    // the last root component and is outside. `root` must already be canonical, since `path` is
    // resolved before the comparison.
    const auto mismatch = std::mismatch(root.begin(), root.end(), real.begin(), real.end());
    return mismatch.first == root.end();
}

}  // namespace

std::string WebMediaTypeOf(const std::string& fileName) {
    const auto dot = fileName.rfind('.');
    if (dot != std::string::npos) {
        const std::string extension = Lower(std::string_view(fileName).substr(dot + 1));
        for (const WebMediaType& type : kWebMediaTypes)
            if (extension == type.Extension) return type.Type;
    }
    return "application/octet-stream";
}

bool AcceptsEncoding(std::string_view acceptEncoding, std::string_view coding) {
    const std::string wanted = Lower(coding);
    std::optional<double> named;
    std::optional<double> star;
    ForEachItem(acceptEncoding, [&](std::string_view item) {
        const std::string name = Lower(Trim(item.substr(0, item.find(';'))));
        const double quality = QualityOf(item);
        if (name == wanted) named = quality;
        else if (name == "*") star = quality;
    });
    // A coding named with q=0 is refused even when "*" would take it.
    if (named) return *named > 0;
    return star && *star > 0;
}

bool MatchesEtag(std::string_view ifNoneMatch, std::string_view etag) {
    auto opaque = [](std::string_view tag) {
        tag = Trim(tag);
        if (tag.size() >= 2 && tag.substr(0, 2) == "W/") tag.remove_prefix(2);
        return tag;
    };
    bool found = false;
    ForEachItem(ifNoneMatch, [&](std::string_view item) {
        // Empty items are skipped, so a stray comma cannot match an empty tag.
        if (item == "*" || (!item.empty() && opaque(item) == opaque(etag))) found = true;
    });
    return found;
}

bool IsHashedName(std::string_view fileName) {
    // A run of 8 or more hex digits between two separators ('.', '-' or '_'), before the extension.
    std::size_t run = 0;
    bool afterSeparator = false;
    for (std::size_t i = 0; i < fileName.size(); ++i) {
        const char c = fileName[i];
        const bool separator = c == '.' || c == '-' || c == '_';
        if (separator) {
            // Only a '.' closes a hash: "app-0123abcd.js" reaches the '.' with a run of 8 and
            // matches, "app-0123abcd-x.js" does not. A name that begins with the digits has no
            // separator before them and does not match either.
            if (afterSeparator && run >= 8 && c == '.') return true;
            afterSeparator = true;
            run = 0;
        } else if (afterSeparator && std::isxdigit(static_cast<unsigned char>(c))) {
            ++run;
        } else {
            // One character that is not a hex digit spoils the whole part; counting resumes after
            // the next separator.
            afterSeparator = false;
            run = 0;
        }
    }
    return false;
}

WebAppFiles::WebAppFiles(fs::path root) {
    std::error_code ec;
    fs::path canonical = fs::canonical(root, ec);
    // mRoot stays empty when the path is missing or is not a directory, and Resolve then answers
    // 404 to everything.
    if (!ec && fs::is_directory(canonical, ec)) mRoot = std::move(canonical);
}

WebAppReply WebAppFiles::Resolve(const std::string& urlPath, std::string_view acceptEncoding,
                                 std::string_view ifNoneMatch) const {
    WebAppReply reply;
    if (mRoot.empty() || urlPath.empty() || urlPath[0] != '/') return reply;
    std::string relative = urlPath.substr(1);
    if (relative.empty() || relative.back() == '/') relative += "index.html";
    fs::path path = mRoot;
    std::size_t start = 0;
    while (start <= relative.size()) {
        const auto slash = relative.find('/', start);
        const std::string segment = relative.substr(start, slash - start);
        // An empty segment fails too, so "/a//b" is 404. Since no segment contains a '/', the
        // append below can only go deeper and never replaces the root.
        if (!IsServableSegment(segment)) return reply;
        path /= segment;
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    const auto stamp = RegularFileStamp(path);
    if (!stamp || !InsideRoot(mRoot, path)) return reply;

    // Type and caching follow the name that was asked for, not the file sent: "app.js.br" would
    // otherwise get the type for unknown extensions.
    reply.ContentType = WebMediaTypeOf(path.filename().string());
    reply.File = path;
    FileStamp sent = *stamp;
    // The smaller coding first; a compressed file older than its source is left out (a build
    // that replaced the file and not yet its compressed forms).
    for (const auto& [coding, suffix] : {std::pair{"br", ".br"}, std::pair{"gzip", ".gz"}}) {
        fs::path compressed = path;
        compressed += suffix;
        const auto compressedStamp = RegularFileStamp(compressed);
        if (!compressedStamp || compressedStamp->ModifiedNs < stamp->ModifiedNs || !InsideRoot(mRoot, compressed))
            continue;
        // Set even when this client does not take the coding, because a cache must not hand its
        // plain reply to clients whose replies differ.
        reply.VaryEncoding = true;
        // The first usable coding wins and q-values are not ranked: "br;q=0.1, gzip" gets br if
        // both forms exist.
        if (reply.ContentEncoding.empty() && AcceptsEncoding(acceptEncoding, coding)) {
            reply.ContentEncoding = coding;
            reply.File = compressed;
            sent = *compressedStamp;
        }
    }
    char tag[64];
    // The stamp is that of the file sent, with the coding appended: 4096 bytes sent as br gives
    // "1000-TIME-br", TIME being the nanoseconds in hex. Two 16-digit numbers, the suffix and the
    // quotes fit in the buffer.
    std::snprintf(tag, sizeof tag, "\"%llx-%llx%s%s\"", static_cast<unsigned long long>(sent.Size),
                  static_cast<unsigned long long>(sent.ModifiedNs), reply.ContentEncoding.empty() ? "" : "-",
                  reply.ContentEncoding.c_str());
    reply.ETag = tag;
    reply.CacheControl = IsHashedName(path.filename().string()) ? "public, max-age=31536000, immutable" : "no-cache";
    reply.Status = !ifNoneMatch.empty() && MatchesEtag(ifNoneMatch, reply.ETag) ? 304 : 200;
    return reply;
}

std::optional<fs::path> DefaultWebAppDirectory() {
    // The same places the app's assets are looked for, asked quietly: a server started without a
    // browser build logs nothing about it, and a start that fails says one line.
    std::error_code ec;
    for (const fs::path& assets : {AssetPaths::InstalledDirectory(), AssetPaths::BuildTreeDirectory()}) {
        // An empty assets path must be skipped, or "web" would be looked up in the working
        // directory. The installed directory comes first and wins when both exist.
        if (!assets.empty() && fs::is_directory(assets / "web", ec)) return assets / "web";
    }
    return std::nullopt;
}

}  // namespace vr360::server
