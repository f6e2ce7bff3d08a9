#include "server/CatalogueServer.h"

#include <httplib.h>
#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <charconv>
#include <fstream>
#include <iterator>
#include <chrono>
#include <limits>
#include <thread>

#include "server/AccessCheck.h"
#include "server/BlobToken.h"
#include "server/Catalogue.h"
#include "server/CatalogueMediaTypes.h"
#include "server/PublicUrl.h"
#include "server/RequestRules.h"
#include "server/SocketServer.h"
#include "server/TlsTransport.h"
#include "server/TrustedProxies.h"
#include "server/WebAppFiles.h"
#include "server/check/CheckLogger.h"
#include "engine/Log.h"
#include "engine/PrintableText.h"

namespace vr360::server {
namespace {

using Json = nlohmann::ordered_json;
using Clock = std::chrono::steady_clock;

// The request being served on this server thread: its start and the bytes of its body
// (-1: take the size of the response body). Pre-routing, handler and logger share a thread.
thread_local Clock::time_point tRequestStart;
thread_local std::int64_t tBodyBytes = -1;
// Whether the request reached the routing (httplib answers some before it; see Install).
thread_local bool tRouted = false;

// Lifetime asked for when a blobsas request has no "am" parameter.
constexpr std::int64_t kDefaultTokenMs = 60000;

// dump() throws on a string that is not valid UTF-8, so text put into `body` must be UTF-8.
void ReplyJson(httplib::Response& res, int status, const Json& body) {
    res.status = status;
    res.set_content(body.dump(), "application/json");
}

// The status is repeated in the body as "code", so a client can read it from the JSON alone.
void ReplyError(httplib::Response& res, int status, const std::string& message) {
    ReplyJson(res, status, Json{{"code", status}, {"error", message}});
}

// Escapes byte by byte and keeps '/', so the directory structure survives: "a b/c.jpg" becomes
// "a%20b/c.jpg". A multi-byte UTF-8 letter becomes one escape per byte.
std::string EncodePath(const std::string& path) {
    static const char* kHex = "0123456789ABCDEF";
    std::string out;
    // The bytes must be unsigned: a negative char is not a valid argument for isalnum and would
    // index kHex out of range below.
    for (unsigned char c : path) {
        const bool keep = std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~' || c == '/';
        if (keep) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            // High half first, then low half: a space is 0x20, giving '2' and '0'.
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string ContentType(const std::string& path) {
    std::string extension = path.substr(path.find_last_of("./") == std::string::npos ? path.size() : path.find_last_of("./"));
    if (extension.empty() || extension[0] != '.') return "application/octet-stream";
    extension.erase(0, 1);
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::string_view type = MediaTypeOfExtension(extension);
    return type.empty() ? "application/octet-stream" : std::string(type);
}

}  // namespace

// Draws one random byte per try and drops those that would skew the result, so it may draw more
// than `length` bytes. It throws when the random source fails instead of returning a short or
// predictable key.
std::string RandomAlphanumericKey(std::size_t length) {
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string key;
    while (key.size() < length) {
        unsigned char byte = 0;
        if (RAND_bytes(&byte, 1) != 1) throw std::runtime_error("no random bytes for the application key");
        if (byte >= 248) continue;  // 248 = 4 * 62: keeps the letters equally likely
        // The bytes let through are 0 to 247, so each letter has exactly four of them; 247 % 62 is
        // 61, the last one, '9'. Bytes 248 to 255 would have given 'A' to 'H' a fifth.
        key += kAlphabet[byte % 62];
    }
    return key;
}

struct CatalogueServer::Impl {
    CatalogueServerOptions options;
    std::unique_ptr<CatalogueStore> store;
    // After the store: destroyed first, and the store calls it only from serving threads.
    std::unique_ptr<check::CheckLogger> checker;
    std::unique_ptr<BlobTokenSigner> signer;
    std::filesystem::path root;
    TrustedProxies proxies;
    SocketServer http;
    std::unique_ptr<WebAppFiles> web;  // none: no web app is served
    std::thread thread;
    // The port actually bound; 0 until Bind has succeeded.
    int port = 0;
    std::string error;

    std::string BaseFor(const httplib::Request& req) const {
        // Several headers of one name are joined as one list, as a chain of proxies may send them.
        auto joined = [&req](const char* name) -> std::optional<std::string> {
            const std::size_t count = req.get_header_value_count(name);
            if (count == 0) return std::nullopt;
            std::string list;
            for (std::size_t i = 0; i < count; ++i) list += (i ? "," : "") + req.get_header_value(name, i);
            return list;
        };
        const auto forwardedHost = joined("X-Forwarded-Host");
        const auto forwardedProto = joined("X-Forwarded-Proto");
        PublicUrlRequest request;
        request.Host = req.get_header_value("Host");
        request.ForwardedHost = forwardedHost ? &*forwardedHost : nullptr;
        request.ForwardedProto = forwardedProto ? &*forwardedProto : nullptr;
        request.FromTrustedProxy = proxies.Contains(req.remote_addr);
        request.Secure = SocketServer::RequestIsSecure();
        const std::string& bind = options.BindAddress;
        const std::string fallback =
            (bind.find(':') != std::string::npos ? "[" + bind + "]" : bind) + ":" + std::to_string(port);
        return PublicBaseUrl(request, fallback);
    }

    bool KeyAccepted(const httplib::Request& req) const {
        return req.has_header("X-MOBILE-APPLICATION") && KeyMatches(req.get_header_value("X-MOBILE-APPLICATION"));
    }

    // A file field of a record as an absolute URL; other values stay as they are.
    static void RewriteFile(Json& record, const char* key, const std::string& base) {
        auto it = record.find(key);
        if (it == record.end() || !it->is_string()) return;
        if (auto path = RelativeFilePath(it->get<std::string>())) *it = base + "files/" + EncodePath(*path);
    }

    // Needs the record's "container" as well as a relative path; if either is unusable the field
    // stays as written. The link carries no token: the client has to add the "se" and "sig"
    // parameters that Blob checks.
    static void RewriteDownload(Json& record, const std::string& base) {
        auto it = record.find("download_url");
        if (it == record.end() || !it->is_string()) return;
        auto path = RelativeFilePath(it->get<std::string>());
        auto container = record.find("container");
        if (!path || container == record.end() || !container->is_string()) return;
        const std::string name = container->get<std::string>();
        // EncodePath keeps '/', so a slash in the container name would shift the border between
        // container and file path in the URL.
        if (name.empty() || name.find('/') != std::string::npos) return;
        *it = base + "blobs/" + EncodePath(name) + "/" + EncodePath(*path);
    }

    void Channels(const httplib::Request& req, httplib::Response& res) {
        // Dereferenced without a null test: Start begins serving only after Load has found a good
        // catalogue.
        auto catalogue = store->Current();
        const std::string base = BaseFor(req);
        Json list = Json::array();
        for (const auto& channel : catalogue->Channels) {
            // A copy, because the snapshot is shared with other threads and must not change.
            Json record = channel;
            record.erase("contents");
            RewriteFile(record, "thumbnail_url", base);
            list.push_back(std::move(record));
        }
        ReplyJson(res, 200, Json{{"status", "OK"}, {"channels", std::move(list)}});
    }

    // Ids match as equal text, or as equal numbers when both parse as 64-bit integers. An id that
    // is not a JSON string never matches.
    static bool SameId(const Json& value, const std::string& wanted) {
        if (!value.is_string()) return false;
        const std::string id = value.get<std::string>();
        if (id == wanted) return true;
        auto a = ParseInt64(id);
        auto b = ParseInt64(wanted);
        // Both must have parsed; comparing the optionals alone would make any two non-numeric ids
        // equal.
        return a && b && *a == *b;
    }

    // Without "channel_id" the contents of all channels are listed in catalogue order. With it,
    // every channel whose id matches contributes, and an id that matches none gives an empty list
    // with status 200, not an error.
    void Contents(const httplib::Request& req, httplib::Response& res) {
        auto catalogue = store->Current();
        const std::string base = BaseFor(req);
        const bool all = !req.has_param("channel_id");
        const std::string wanted = req.get_param_value("channel_id");
        Json list = Json::array();
        for (const auto& channel : catalogue->Channels) {
            auto id = channel.find("channel_id");
            // A channel without an id can appear only in the unfiltered list.
            if (!all && (id == channel.end() || !SameId(*id, wanted))) continue;
            auto contents = channel.find("contents");
            if (contents == channel.end()) continue;
            for (const auto& content : *contents) {
                Json record = content;
                RewriteFile(record, "thumbnail_url", base);
                RewriteFile(record, "streaming_url", base);
                RewriteDownload(record, base);
                list.push_back(std::move(record));
            }
        }
        ReplyJson(res, 200, Json{{"status", "OK"}, {"contents", std::move(list)}});
    }

    // Issues a token for the container named in "cn"; "am" is the wished lifetime in milliseconds.
    // Api has checked the application key before this runs.
    void BlobSas(const httplib::Request& req, httplib::Response& res) {
        const std::string container = req.get_param_value("cn");
        if (container.empty()) {
            ReplyJson(res, 400, Json{{"status", "NG"}, {"error", "cn is missing"}});
            return;
        }
        // The caller asks; the server grants at most its own maximum, and says what it granted.
        const auto granted = GrantedTokenMs(req.has_param("am") ? std::optional(req.get_param_value("am")) : std::nullopt,
                                            kDefaultTokenMs, options.MaxTokenSeconds);
        if (!granted) {
            ReplyJson(res, 400, Json{{"status", "NG"}, {"error", "am must be a positive number of milliseconds"}});
            return;
        }
        const std::int64_t validMs = *granted;
        // An absolute time in milliseconds, on the same clock that Blob and Access pass to Verify.
        // The reply also holds the lifetime itself, so a client whose clock differs can count from
        // receipt.
        const std::int64_t expiry = BlobTokenSigner::NowMs() + validMs;
        const std::string token = signer->Issue(container, expiry);
        ReplyJson(res, 200, Json{{"status", "OK"}, {"token", token}, {"expires_ms", expiry}, {"granted_ms", validMs}});
    }

    // The key is tested before the name, so a caller without it gets 401 for known and unknown
    // names alike.
    void Api(const httplib::Request& req, httplib::Response& res) {
        if (!KeyAccepted(req)) {
            ReplyError(res, 401, "missing or wrong application key");
            return;
        }
        // Drops the 5 characters of "/api/", which both callers have already matched.
        const std::string name = req.path.substr(5);
        // httplib sends HEAD requests to the GET handlers, so both methods arrive here. Other
        // methods come in through Other and fall to the 404 below.
        if (req.method == "GET" || req.method == "HEAD") {
            if (name == "channels") return Channels(req, res);
            if (name == "contents") return Contents(req, res);
            if (name == "blobsas") return BlobSas(req, res);
        }
        ReplyError(res, 404, "unknown API");
    }

    // Serves DIR/relative when `allowed` lists it and it really lies inside DIR.
    // `streams`: the catalogue whose playlists' folders are served too (under /files/ only).
    void ServeFile(const std::string& requested, const std::set<std::string>* allowed, const httplib::Request& req,
                   httplib::Response& res, const Catalogue* streams = nullptr) {
        const ServedFile served = Resolve(requested, allowed, streams);
        if (served.Status != 0) {
            ReplyError(res, served.Status, served.Message);
            return;
        }
        const std::filesystem::path& full = served.Full;
        std::error_code ec;
        const std::uint64_t size = std::filesystem::file_size(full, ec);
        if (ec) {
            ReplyError(res, 404, "not found");
            return;
        }
        res.set_header("Accept-Ranges", "bytes");
        // The Range header is read here, by the HTTP rules (AnswerRange), and the library is
        // told the one range to send: one range per request, so a request for several gets the
        // whole file once (200), which every client can read, where a multipart reply of
        // overlapping ranges could announce many times the file. The request object is
        // httplib's own non-const local.
        auto& ranges = const_cast<httplib::Ranges&>(req.ranges);
        ranges.clear();
        const RangeAnswer range = req.has_header("Range") ? AnswerRange(req.get_header_value("Range"), size) : RangeAnswer{};
        if (range.kind == RangeAnswer::Kind::Unsatisfiable) {
            res.status = 416;
            res.set_header("Content-Range", "bytes */" + std::to_string(size));
            tBodyBytes = 0;
            return;
        }
        std::int64_t bytes = static_cast<std::int64_t>(size);
        if (range.kind == RangeAnswer::Kind::Part) {
            ranges.emplace_back(static_cast<ssize_t>(range.first), static_cast<ssize_t>(range.last));
            bytes = static_cast<std::int64_t>(range.last - range.first + 1);
        }
        // O_NONBLOCK: a file swapped for a FIFO since the check above must not block the open.
        const int fd = ::open(full.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        struct stat info {};
        if (fd >= 0 && (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))) {
            ::close(fd);
            ReplyError(res, 404, "not found");
            return;
        }
        if (fd < 0) {
            ReplyError(res, 404, "not found");
            return;
        }
        // Closed when httplib lets go of the provider, after the reply or when it is abandoned.
        auto file = std::shared_ptr<int>(new int(fd), [](int* f) {
            ::close(*f);
            delete f;
        });
        tBodyBytes = req.method == "HEAD" ? 0 : bytes;
        // The status stays unset so that httplib answers 200, or 206 with Content-Range.
        res.set_content_provider(
            static_cast<std::size_t>(size), ContentType(served.Relative),
            [file](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                return SocketServer::SendFile(file, offset, length, sink);
            });
    }

    // The token is verified before the catalogue is consulted, so without a valid one the reply is
    // 403 whether or not the file exists. Taking the snapshot by value keeps the file set alive
    // for ServeFile.
    void Blob(const httplib::Request& req, httplib::Response& res, std::shared_ptr<const Catalogue> catalogue) {
        // 7 is the length of "/blobs/", matched by Get.
        const auto parts = SplitBlobPath(req.path.substr(7));
        if (!parts) {
            ReplyError(res, 404, "not found");
            return;
        }
        const std::string& container = parts->first;
        if (!signer->Verify(container, req.get_param_value("se"), req.get_param_value("sig"), BlobTokenSigner::NowMs())) {
            ReplyError(res, 403, "missing, wrong or expired token");
            return;
        }
        auto it = catalogue->BlobFiles.find(container);
        ServeFile(parts->second, it == catalogue->BlobFiles.end() ? nullptr : &it->second, req, res);
    }

    ServedFile Resolve(const std::string& requested, const std::set<std::string>* allowed, const Catalogue* streams) {
        if (!streams) return ResolveServedFile(root, requested, allowed);
        return ResolveServedFile(root, requested, allowed, &streams->PlaylistFolders,
                                 [streams](const std::string& relative) { return streams->IsDownload(relative); });
    }

    // The answer to nginx's auth_request: 204 when `target` (the client's path and query, as it
    // sent them) would be served by this server itself (the catalogue names the file; under
    // /blobs/ the token is one of its container and not expired), 403 for anything else.
    void Access(const std::string& target, httplib::Response& res) {
        res.status = 403;
        const auto access = ParseAccessTarget(target);
        if (!access) return;
        auto catalogue = store->Current();
        const std::set<std::string>* allowed = &catalogue->OpenFiles;
        if (access->Blob) {
            if (!signer->Verify(access->Container, access->Expiry, access->Signature, BlobTokenSigner::NowMs())) return;
            auto it = catalogue->BlobFiles.find(access->Container);
            allowed = it == catalogue->BlobFiles.end() ? nullptr : &it->second;
        }
        // The parsed path is in normal form already, so the catalogue's name is the path itself.
        const ServedFile served = Resolve(access->Path, allowed, access->Blob ? nullptr : catalogue.get());
        if (served.Status == 0 && served.Relative == access->Path) res.status = 204;
    }

    // "/auth" with the target in X-Original-URI, as an older nginx configuration asks: the HTTP
    // library hands header values over percent-decoded, so "%3F" and "?" look alike there and
    // the path nginx opens cannot be told from its query. Refused, with a line saying what to do.
    void OldAccess(const httplib::Request& req, httplib::Response& res) {
        res.status = 403;
        static std::atomic<bool> sTold{false};
        if (req.has_header("X-Original-URI") && !sTold.exchange(true))
            Log::Error("vr360-server: nginx asks /auth with X-Original-URI, which cannot be checked safely; every "
                       "file is refused until its configuration is written again with `vr360-server nginx-config`");
    }

    void Get(const httplib::Request& req, httplib::Response& res) {
        const std::string& path = req.path;
        // The HTTP library keeps the request target as it came: the client's target follows "/auth".
        if (path.rfind("/auth/", 0) == 0) return Access(req.target.substr(5), res);
        if (path == "/auth") return OldAccess(req, res);
        if (path.rfind("/api/", 0) == 0) return Api(req, res);
        if (path.rfind("/files/", 0) == 0) {
            res.set_header(kCatalogueResourcePolicy.first, kCatalogueResourcePolicy.second);
            auto catalogue = store->Current();
            return ServeFile(path.substr(7), &catalogue->OpenFiles, req, res, catalogue.get());
        }
        if (path.rfind("/blobs/", 0) == 0) {
            res.set_header(kCatalogueResourcePolicy.first, kCatalogueResourcePolicy.second);
            return Blob(req, res, store->Current());
        }
        if (web) return ServeWebApp(req, res);
        ReplyError(res, 404, "not found");
    }

    // The browser build's files, and its settings at kWebConfigPath (see WebAppFiles.h).
    void ServeWebApp(const httplib::Request& req, httplib::Response& res) {
        for (const auto& [name, value] : kIsolationHeaders) res.set_header(name, value);
        if (req.path == kWebConfigPath) {
            // The key of the app's own requests: the page is the app, and anyone can read an
            // app's key out of it, a phone's as a page's; the server's refusals never rest on it.
            res.set_header("Cache-Control", "no-cache");
            ReplyJson(res, 200, Json{{"app_key", options.AppKey}, {"catalogue_url", BaseFor(req)}});
            return;
        }
        const WebAppReply reply =
            web->Resolve(req.path, req.get_header_value("Accept-Encoding"), req.get_header_value("If-None-Match"));
        if (reply.Status == 404) {
            ReplyError(res, 404, "not found");
            return;
        }
        res.set_header("ETag", reply.ETag);
        res.set_header("Cache-Control", reply.CacheControl);
        if (reply.VaryEncoding) res.set_header("Vary", "Accept-Encoding");
        if (reply.Status == 304) {
            res.status = 304;
            return;
        }
        auto body = std::make_shared<std::string>();
        {
            std::ifstream in(reply.File, std::ios::binary);
            body->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            if (!in.good() && !in.eof()) {
                ReplyError(res, 404, "not found");
                return;
            }
        }
        if (!reply.ContentEncoding.empty()) res.set_header("Content-Encoding", reply.ContentEncoding);
        tBodyBytes = req.method == "HEAD" ? 0 : static_cast<std::int64_t>(body->size());
        // A provider of known length, so that the library sends the bytes as they are (it would
        // compress a text body of its own again) and answers ranges from them.
        res.set_content_provider(body->size(), reply.ContentType,
                                 [body](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                     return sink.write(body->data() + offset, length);
                                 });
    }

    // API paths still go through Api, so a missing key gives 401 here too; with the key the answer
    // is 404, as no API takes these methods.
    void Other(const httplib::Request& req, httplib::Response& res) {
        if (req.path.rfind("/api/", 0) == 0) return Api(req, res);
        ReplyError(res, 404, "not found");
    }

    static std::string LoggedPath(const httplib::Request& req) {
        // Download tokens stay out of the log: only the API's own requests (whose parameters
        // are no secrets) are logged with their query; every other target, whatever its form
        // ("//blobs/...", "http://host/blobs/...", "/files/../blobs/..."), without it.
        if (req.path.rfind("/api/", 0) == 0) return req.target.empty() ? req.path : req.target;
        const std::string target = req.target.empty() ? req.path : req.target;
        // The target asked about, after "/auth".
        if (req.path.rfind("/auth/", 0) == 0) return "/auth " + target.substr(5, target.find('?') - 5);
        return target.substr(0, target.find('?'));
    }

    // The sizes must be equal first, because CRYPTO_memcmp reads key.size() bytes from both sides.
    // It takes the same time wherever the bytes differ, so timing does not show how much of a
    // guess was right. An empty key would match an empty header; Start replaces one before
    // Install.
    bool KeyMatches(const std::string& given) const {
        const std::string& key = options.AppKey;
        return given.size() == key.size() && CRYPTO_memcmp(given.data(), key.data(), key.size()) == 0;
    }

    void Install() {
        http.set_keep_alive_timeout(1);
        HeadLimits limits;
        limits.HeadTimeoutMs = static_cast<long long>(options.HeadTimeoutSeconds) * 1000;
        limits.MaxPerAddress = options.MaxConnectionsPerAddress;
        limits.ReplyGraceMs = options.ReplyGraceMs;
        limits.MinSendBytesPerSecond = options.MinSendBytesPerSecond;
        limits.MaxConnections = options.MaxConnections;
        limits.SendBufferBytes = options.SendBufferBytes;
        http.SetHeadLimits(limits);
        http.SetWorkerCount(options.Workers);
        http.SetTrustedProxies(proxies);
        // An API request without the key is refused on its head, before anything else of it.
        http.SetHeadCheck([this](const RequestHead& head) -> std::optional<HeadRefusal> {
            if (head.Target.rfind("/api/", 0) != 0) return std::nullopt;
            const std::string* given = head.Header("x-mobile-application");
            if (given && KeyMatches(*given)) return std::nullopt;
            return HeadRefusal{401, Json{{"code", 401}, {"error", "missing or wrong application key"}}.dump()};
        });
        http.set_pre_routing_handler([](const httplib::Request&, httplib::Response&) {
            tRouted = true;
            tRequestStart = Clock::now();
            tBodyBytes = -1;
            return httplib::Server::HandlerResponse::Unhandled;
        });
        // httplib answers 416 itself, before any handler, for a Range header its own parser does
        // not take ("BYTES=0-9", "bytes= 0-9", "items=0-9"). Such a request is routed here as
        // any other, and ServeFile answers its header by the HTTP rules.
        http.set_error_handler(httplib::Server::HandlerWithResponse([this](const httplib::Request& req, httplib::Response& res) {
            if (res.status != 416 || tRouted) return httplib::Server::HandlerResponse::Unhandled;
            tRouted = true;
            tRequestStart = Clock::now();
            tBodyBytes = -1;
            res = httplib::Response();
            if (req.method == "GET" || req.method == "HEAD") Get(req, res);
            else Other(req, res);
            if (res.status == -1) res.status = req.ranges.empty() ? 200 : 206;
            return httplib::Server::HandlerResponse::Handled;
        }));
        http.set_logger([](const httplib::Request& req, const httplib::Response& res) {
            tRouted = false;
            const std::int64_t bytes = tBodyBytes >= 0 ? tBodyBytes : static_cast<std::int64_t>(res.body.size());
            // The method and path come from the peer (the path decoded): escaped, so that a %0a
            // cannot start a line of its own. The line is written once the reply is out (or cut).
            SocketServer::LogWhenWritten(EscapeControlCharacters(req.method) + " " +
                                             EscapeControlCharacters(LoggedPath(req)) + " " + std::to_string(res.status),
                                         req.method == "HEAD" ? 0 : bytes, tRequestStart);
        });
        auto get = [this](const httplib::Request& req, httplib::Response& res) { Get(req, res); };
        auto other = [this](const httplib::Request& req, httplib::Response& res) { Other(req, res); };
        http.Get(".*", get);
        http.Post(".*", other);
        http.Put(".*", other);
        http.Patch(".*", other);
        http.Delete(".*", other);
    }
};

CatalogueServer::CatalogueServer(CatalogueServerOptions options) : mImpl(std::make_unique<Impl>()) {
    mImpl->options = std::move(options);
}

// The thread must be joined before Impl goes: it uses Impl by reference, and destroying a joinable
// std::thread ends the process.
CatalogueServer::~CatalogueServer() { Stop(); }

bool CatalogueServer::Start() {
    Impl& s = *mImpl;
    if (s.thread.joinable()) return true;
    std::error_code ec;
    s.root = std::filesystem::canonical(s.options.Directory, ec);
    if (ec || !std::filesystem::is_directory(s.root)) {
        s.error = "not a directory: " + s.options.Directory;
        return false;
    }
    for (const auto& address : s.options.TrustedProxies) {
        if (!s.proxies.Add(address)) {
            s.error = "not an IP address: --trusted-proxy " + address;
            return false;
        }
    }
    s.store = std::make_unique<CatalogueStore>(s.root);
    if (s.options.CheckOnLoad) {
        s.checker = std::make_unique<check::CheckLogger>(s.root);
        s.store->SetLoadedListener([checker = s.checker.get()] { checker->Request(); });
    }
    if (!s.store->Load()) {
        s.error = s.store->Error();
        return false;
    }
    if (s.options.AppKey.empty()) s.options.AppKey = RandomAlphanumericKey();
    s.signer = s.options.TokenSecret.empty() ? std::make_unique<BlobTokenSigner>()
                                             : std::make_unique<BlobTokenSigner>(s.options.TokenSecret);
    if (!s.options.WebAppDirectory.empty()) {
        s.web = std::make_unique<WebAppFiles>(s.options.WebAppDirectory);
        if (!s.web->Available()) {
            s.error = "no web app directory: " + s.options.WebAppDirectory;
            return false;
        }
        Log::Info("vr360-server: the web app from " + s.web->Root().string());
    }
    s.Install();
    if (!s.options.TlsCertificateFile.empty() || !s.options.TlsKeyFile.empty()) {
        if (s.options.TlsCertificateFile.empty() || s.options.TlsKeyFile.empty()) {
            s.error = "HTTPS needs both a certificate and its private key";
            return false;
        }
        std::string tlsError;
        auto tls = TlsContext::Load(s.options.TlsCertificateFile, s.options.TlsKeyFile, tlsError);
        if (!tls) {
            s.error = tlsError;
            return false;
        }
        s.http.SetTls(std::move(tls));
    }
    std::string bindError;
    s.port = s.http.Bind(s.options.BindAddress, s.options.Port, bindError);
    if (s.port <= 0) {
        s.error = bindError.empty() ? "cannot listen on " + s.options.BindAddress + ":" + std::to_string(s.options.Port)
                                    : bindError;
        s.port = 0;
        return false;
    }
    s.thread = std::thread([&s] { s.http.Serve(); });
    return true;
}

// Does nothing if never started or already stopped. The socket server is stopped first, because
// join waits for Serve to return.
void CatalogueServer::Stop() {
    Impl& s = *mImpl;
    if (!s.thread.joinable()) return;
    s.http.Stop();
    s.thread.join();
}

bool CatalogueServer::IsRunning() const { return mImpl->http.IsServing(); }
int CatalogueServer::Port() const { return mImpl->port; }
const std::string& CatalogueServer::AppKey() const { return mImpl->options.AppKey; }
const std::string& CatalogueServer::Error() const { return mImpl->error; }
std::string CatalogueServer::BaseUrl() const {
    const bool secure = !mImpl->options.TlsCertificateFile.empty();
    return (secure ? "https://" : "http://") + mImpl->options.BindAddress + ":" + std::to_string(mImpl->port) + "/";
}

}  // namespace vr360::server
