#pragma once
// NginxConfig: the nginx configuration that `vr360-server nginx-config` writes. nginx serves
// the bytes (/files/ and /blobs/ straight from DIR, with sendfile and ranges) and proxies /api/ to
// the vr360-server replicas; before it serves a file it asks a replica (auth_request to the
// server's /auth check) whether the catalogue names the file and, for a download, whether its
// token is good, so that the rules are the server's own. The file runs without root:
//   nginx -p PREFIX -c FILE -e PREFIX/error.log
// keeps its pid, logs and temporary files under PREFIX.
//
// Every value written into the file is checked first (a path or an address that could end a
// directive or name a variable is refused): the configuration cannot be made to say more.
//
// Any thread; pure functions.

#include <optional>
#include <string>
#include <vector>

namespace vr360::server {

struct NginxConfigOptions {
    std::string Directory;                 // absolute path of the catalogue directory
    std::vector<std::string> ApiServers;   // "HOST:PORT" of each replica
    std::string Listen;                    // "ADDRESS:PORT" nginx listens on
    // Both set: nginx speaks HTTPS only, with this certificate (chain) and key (PEM files).
    std::string TlsCertificateFile;
    std::string TlsKeyFile;
    // Set: the browser build is served at "/" from this directory, with the headers of
    // vr360-server's own (server/WebAppFiles.h: isolation, media types, FILE.gz, caching), and
    // its settings (/vr360-config.json) come from a replica.
    std::string WebAppDirectory;
};

// True for "NAME:PORT", "IPV4:PORT" and "[IPV6]:PORT" as nginx takes them: the port (1 to
// 65535) is required, an IPv6 address must parse as one, and a host name is made of proper
// labels (none empty or beginning with '-', so "-e:80" is no address).
bool IsValidHostPort(const std::string& text);

// The configuration text, or none with `error` naming the value that cannot be written.
std::optional<std::string> WriteNginxConfig(const NginxConfigOptions& options, std::string& error);

}  // namespace vr360::server
