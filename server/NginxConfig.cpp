/*
 * Builds the text of an nginx configuration from a set of options, or refuses with an error text.
 * WriteNginxConfig first runs the options through the path, address and directory checks, and only
 * then joins the parts in the order they stand in the file: types, upstream servers, listening
 * socket, locations. The builders above it return finished pieces of text and check nothing
 * themselves, so a new option must be checked before it reaches them. No state is kept between
 * calls.
 */
#include "server/NginxConfig.h"

#include <arpa/inet.h>

#include <cctype>
#include <set>
#include <string>

#include "server/CatalogueMediaTypes.h"
#include "server/WebAppFiles.h"

namespace vr360::server {
namespace {

// A path nginx reads inside double quotes: no quote or backslash (they would end or escape the
// string), no '$' (alias expands variables), no control character, and none of ';', '{', '}',
// '#' or '\'' so that the text stays a plain path for whoever reads the file.
bool IsWritablePath(const std::string& path) {
    // A relative path is refused because nginx would resolve it against a directory of its own,
    // not the caller's working directory.
    if (path.empty() || path[0] != '/') return false;
    for (char c : path) {
        // Compared as an unsigned byte, because a plain char may be signed: a UTF-8 byte such as
        // 0xC3 would then be negative, count as below 0x20 and be refused. A space passes, as the
        // paths are written inside double quotes.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) return false;
        if (c == '"' || c == '\\' || c == '$' || c == ';' || c == '{' || c == '}' || c == '#' || c == '\'') return false;
    }
    return true;
}

// Drops trailing slashes but leaves a lone "/": "/srv/web//" becomes "/srv/web" and "//" becomes
// "/", so one comparison with "/" finds the root however many slashes it was given with.
std::string WithoutSlash(std::string dir) {
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir;
}

// The types block: the catalogue's files, and the web app's (kWebMediaTypes) when it is served;
// their character set comes from the charset directive, as nginx's types take a bare type.
std::string TypesBlock(bool web) {
    std::vector<std::pair<std::string, std::string>> types;
    std::set<std::string> known;
    for (const CatalogueMediaType& row : kCatalogueMediaTypes) {
        types.emplace_back(row.extensions, row.type);
        // Remembered so that the web rows below can leave out an extension the catalogue already
        // maps; the catalogue's type wins.
        for (std::string_view extension : ExtensionsOf(row)) known.emplace(extension);
    }
    if (web) {
        for (const WebMediaType& type : kWebMediaTypes) {
            if (!known.insert(type.Extension).second) continue;
            std::string bare = type.Type;
            // "text/css; charset=utf-8" is cut to "text/css"; without a ';' find gives npos and
            // the whole type is kept. A ';' left in would end the entry early in the nginx file.
            bare = bare.substr(0, bare.find(';'));
            types.emplace_back(type.Extension, bare);
        }
    }
    std::string text = "    types {\n";
    for (const auto& [extensions, type] : types) text += "        " + type + " " + extensions + ";\n";
    text += "    }\n";
    return text;
}

// The add_header lines of the isolation headers, at `indent`.
std::string IsolationLines(const std::string& indent) {
    std::string text;
    // nginx inherits add_header lines from an outer block only when the inner one has none of its
    // own, so a location that sets Cache-Control needs these lines written into it as well. The
    // word "always" sends them with error replies too.
    for (const auto& [name, value] : kIsolationHeaders)
        text += indent + "add_header " + name + " \"" + value + "\" always;\n";
    return text;
}

// The web app's locations: its files with the server's caching rules, and its settings from a
// replica.
std::string WebAppLocations(const std::string& webDir) {
    const std::string& root = webDir;
    auto files = [&](const std::string& cacheControl) {
        return "            root \"" + root + "\";\n"
               "            index index.html;\n"
               "            # FILE.gz beside FILE, for a client that takes gzip\n"
               "            gzip_static on;\n"
               "            etag on;\n"
               "            add_header Cache-Control \"" + cacheControl + "\" always;\n" +
               IsolationLines("            ");
    };
    std::string text;
    text += "        # The browser build of the app: the page, the service worker and the manifest are asked\n"
            "        # for again each time (ETag), names with a content hash are kept for a year.\n";
    text += "        location / {\n" + files("no-cache") + "        }\n\n";
    // A pattern location is preferred to the plain "/" prefix, so "app.3f9a1c2b.js" (eight hex
    // digits between two dots) gets the year-long caching while "index.html" falls to no-cache.
    // The pattern must stay in quotes, since nginx would take its braces for a block.
    text += "        location ~ \"\\.[0-9a-fA-F]{8,}\\.[A-Za-z0-9]+$\" {\n" + files("public, max-age=31536000, immutable") +
            "        }\n\n";
    text += "        # No dot-file of the web app's folder.\n"
            "        location ~ \"/\\.\" {\n"
            "            return 404;\n"
            "        }\n\n";
    // add_header adds to a proxied reply and does not replace what the replica sent, so a header
    // written by IsolationLines has to be hidden here too, or the client could get it twice.
    text += "        # The page's settings (its application key), from a replica.\n"
            "        location = " + std::string(kWebConfigPath) + " {\n"
            "            proxy_pass http://vr360_api;\n"
            "            proxy_hide_header Cross-Origin-Opener-Policy;\n"
            "            proxy_hide_header Cross-Origin-Embedder-Policy;\n"
            "            proxy_hide_header Cross-Origin-Resource-Policy;\n" +
            IsolationLines("            ") + "        }\n";
    return text;
}

}  // namespace

bool IsValidHostPort(const std::string& text) {
    // The last colon splits off the port, so "[::1]:80" gives the host "[::1]" and the port "80".
    // A bare "[::1]" gives the port "1]" and fails the digit test.
    const auto colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) return false;
    const std::string port = text.substr(colon + 1);
    // At most five digits, so stol below cannot throw: its largest input is 99999, which the range
    // test then refuses.
    if (port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos) return false;
    const long number = std::stol(port);
    if (number < 1 || number > 65535) return false;
    std::string host = text.substr(0, colon);
    if (host.front() == '[') {
        // An IPv6 address, as inet_pton reads one (no zone, nothing else in the brackets).
        if (host.size() < 3 || host.back() != ']') return false;
        in6_addr address{};
        return ::inet_pton(AF_INET6, host.substr(1, host.size() - 2).c_str(), &address) == 1;
    }
    in_addr address{};
    if (::inet_pton(AF_INET, host.c_str(), &address) == 1) return true;
    // A host name: labels of 1 to 63 letters, digits, '-' or '_', none beginning or ending with
    // '-' ("-e" would read as an option), the last not all digits (a resolver may take
    // "0x7f.1" for an address).
    if (host.empty() || host.size() > 253) return false;
    std::size_t start = 0;
    std::string label;
    // The bound is <= so that a trailing dot is noticed: in "ab." the second round starts at 3,
    // equal to the size, and finds an empty label. For the last label dot becomes the size, which
    // moves start past the end and leaves label holding it for the final test.
    while (start <= host.size()) {
        std::size_t dot = host.find('.', start);
        if (dot == std::string::npos) dot = host.size();
        label = host.substr(start, dot - start);
        start = dot + 1;
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
        for (char c : label)
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') return false;
    }
    return label.find_first_not_of("0123456789") != std::string::npos;
}

// Stops at the first option that fails, so `error` names one problem; on success it is left
// untouched. Only the form of the values is tested: no file is opened and no replica contacted.
std::optional<std::string> WriteNginxConfig(const NginxConfigOptions& options, std::string& error) {
    if (!IsWritablePath(options.Directory)) {
        error = "the directory must be an absolute path without quotes, backslashes, '$', ';', '{', '}', '#' or "
                "control characters";
        return std::nullopt;
    }
    if (options.ApiServers.empty()) {
        error = "no API server (--api HOST:PORT)";
        return std::nullopt;
    }
    for (const auto& api : options.ApiServers) {
        if (!IsValidHostPort(api)) {
            error = "not HOST:PORT: --api " + api;
            return std::nullopt;
        }
    }
    if (!IsValidHostPort(options.Listen)) {
        error = "not ADDRESS:PORT: --listen " + options.Listen;
        return std::nullopt;
    }
    // Either file alone turns this on, so that a half-set pair is refused below instead of being
    // written as plain HTTP.
    const bool tls = !options.TlsCertificateFile.empty() || !options.TlsKeyFile.empty();
    if (tls && (options.TlsCertificateFile.empty() || options.TlsKeyFile.empty())) {
        error = "HTTPS needs both --tls-cert FILE and --tls-key FILE";
        return std::nullopt;
    }
    // Empty means "not set" for these three, so an empty one skips the path check.
    for (const std::string* path : {&options.TlsCertificateFile, &options.TlsKeyFile, &options.WebAppDirectory}) {
        if (!path->empty() && !IsWritablePath(*path)) {
            error = "a file or directory must be an absolute path without quotes, backslashes, '$', ';', '{', '}', "
                    "'#' or control characters: " + *path;
            return std::nullopt;
        }
    }
    const bool web = !options.WebAppDirectory.empty();
    if (web && WithoutSlash(options.WebAppDirectory) == "/") {
        error = "the web app's directory must not be / (nginx would serve the whole file system)";
        return std::nullopt;
    }
    std::string dir = options.Directory;
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    // nginx serves from DIR itself: the root would put the whole file system behind the check,
    // and a "." or ".." would make the path written other than the one checked.
    if (dir == "/") {
        error = "the directory must not be / (nginx would serve from the whole file system)";
        return std::nullopt;
    }
    // Each round cuts out the text between the slash at `at` and the next one. In "/a/./b" the
    // round with at = 2 finds "."; in "/a//b" it finds an empty segment. For the last segment find
    // gives npos, and substr shortens the huge length to what is left.
    for (std::size_t at = 0; (at = dir.find('/', at)) != std::string::npos; ++at) {
        const std::string segment = dir.substr(at + 1, dir.find('/', at + 1) - at - 1);
        if (segment == "." || segment == ".." || (segment.empty() && at + 1 < dir.size())) {
            error = "the directory must be a plain absolute path, without \".\", \"..\" or \"//\": " + dir;
            return std::nullopt;
        }
    }
    // Both aliases below need this slash: alias replaces the whole "/files/" prefix, so
    // /files/a/b.jpg becomes DIR/a/b.jpg, and the packages' alias puts $1 right behind it.
    const std::string root = dir + "/";

    std::string upstreams;
    // The entries are not quoted, so they rely on IsValidHostPort having refused spaces and ';'.
    // With several replicas, one failed try takes a replica out of turn for ten seconds.
    for (const auto& api : options.ApiServers) upstreams += "        server " + api + " max_fails=1 fail_timeout=10s;\n";

    std::string text;
    // Raw strings reach the file as they stand, so $uri and the like are nginx's variables and
    // backslashes are not doubled. A closing parenthesis followed by a double quote ends the
    // literal, so that pair must not occur in the nginx text itself.
    text += R"(# nginx in front of vr360-server, written by `vr360-server nginx-config`.
# nginx serves /files/ and /blobs/ from the catalogue directory itself and proxies /api/ to the
# vr360-server replicas below; before each file it asks a replica (auth_request) whether the
# catalogue names it and, under /blobs/, whether its download token is good.
#
# Run it as any user; PREFIX (a directory of its own) gets the pid, the logs and temporary files:
#     nginx -p PREFIX -c THIS_FILE -e PREFIX/error.log
# Start every replica on the same catalogue with the same token secret, trusting this nginx:
#     vr360-server serve DIR --port N --token-secret-file SECRET --trusted-proxy ADDRESS_OF_NGINX
# where ADDRESS_OF_NGINX is the address the replicas see nginx connect from (127.0.0.1 here).

worker_processes auto;
pid nginx.pid;
error_log error.log warn;

events {
    worker_connections 4096;
}

http {
)" + TypesBlock(web) + R"(    default_type application/octet-stream;
    charset utf-8;
    charset_types text/css text/javascript text/plain;

    client_body_temp_path client_body_temp;
    proxy_temp_path proxy_temp;
    fastcgi_temp_path fastcgi_temp;
    uwsgi_temp_path uwsgi_temp;
    scgi_temp_path scgi_temp;

    # Download tokens travel in queries: the log has the path ($uri) and never the query.
    log_format vr360 '$remote_addr [$time_local] "$request_method $uri $server_protocol" $status $body_bytes_sent '
                     '$request_time "$http_user_agent"';
    access_log access.log vr360;

    sendfile on;
    tcp_nopush on;
    tcp_nodelay on;
    server_tokens off;
    keepalive_timeout 30s;
    client_header_timeout 10s;
    client_body_timeout 10s;
    client_max_body_size 16k;

    upstream vr360_api {
)";
    text += upstreams;
    text += R"(        keepalive 64;
        keepalive_timeout 800ms;
    }

    server {
        listen )" + options.Listen + (tls ? " ssl" : "") + R"( backlog=1024;
        server_name _;
)";
    if (tls) {
        text += "        ssl_certificate \"" + options.TlsCertificateFile + "\";\n"
                "        ssl_certificate_key \"" + options.TlsKeyFile + "\";\n"
                "        ssl_protocols TLSv1.2 TLSv1.3;\n"
                "        ssl_session_cache shared:vr360_tls:10m;\n";
    }
    // A request for /blobs/C/p/f.bin?x first runs /_vr360_access, which sends
    // /auth/blobs/C/p/f.bin?x to a replica; a 2xx answer lets nginx send DIR/p/f.bin, and a 401 or
    // 403 refuses it. The "^~" on /api/ and /files/ keeps nginx from trying the pattern locations
    // for them.
    text += R"(

        # Through every replica in turn: one that is down or fails is passed over, unnoticed.
        proxy_http_version 1.1;
        proxy_set_header Connection "";
        proxy_set_header Host $http_host;
        proxy_set_header X-Forwarded-Host $http_host;
        proxy_set_header X-Forwarded-Proto $scheme;
        proxy_set_header X-Forwarded-For $proxy_add_x_forwarded_for;
        proxy_next_upstream error timeout http_502 http_503 http_504;
        proxy_connect_timeout 2s;
        proxy_read_timeout 30s;

        location ^~ /api/ {
            proxy_pass http://vr360_api;
        }

        # The question asked before every file: the path and query as the client sent them,
        # undecoded, in the request line of the question (GET /auth/files/...).
        location = /_vr360_access {
            internal;
            # A second '?' does not survive the parsing of the question's own request line.
            if ($request_uri ~ "\?.*\?") {
                return 403;
            }
            proxy_pass http://vr360_api/auth$request_uri;
            proxy_pass_request_body off;
            proxy_set_header Content-Length "";
        }

        # Thumbnails and streams, the files the catalogue names.
        location ^~ /files/ {
            auth_request /_vr360_access;
            alias ")" + root + R"(";
            max_ranges 1;
            add_header Cache-Control "public, max-age=300";
            add_header )" + std::string(kCatalogueResourcePolicy.first) + " " + kCatalogueResourcePolicy.second + R"( always;
        }

        # Packages: /blobs/CONTAINER/PATH is the file PATH, with a token of CONTAINER.
        location ~ ^/blobs/[^/]+/(.+)$ {
            auth_request /_vr360_access;
            alias ")" + root + R"($1";
            max_ranges 1;
            add_header Cache-Control "private, no-store" always;
            add_header )" + std::string(kCatalogueResourcePolicy.first) + " " + kCatalogueResourcePolicy.second + R"( always;
        }

)";
    // Must stay behind the packages' location: nginx takes the first pattern that matches, so a
    // package file named f.3f9a1c2b.bin would otherwise be looked up in the web app's folder.
    text += web ? WebAppLocations(WithoutSlash(options.WebAppDirectory)) : "        location / {\n            return 404;\n        }\n";
    text += R"(    }
}
)";
    return text;
}

}  // namespace vr360::server
