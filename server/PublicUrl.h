#pragma once
// PublicUrl: the base URL that vr360-server writes into its replies, on the host and scheme the
// client used. A client that reached the server directly named the host in its Host header; one
// that came through a trusted proxy (nginx, a load balancer, a CDN's origin pull) named it to the
// proxy, which passes it on as X-Forwarded-Host and the scheme as X-Forwarded-Proto. Every value
// must be a plain host (a name, an IPv4 address or a bracketed IPv6 address, with an optional
// port): anything else could put a path, a user or a second URL into every link of a reply, and
// is replaced by the fallback.
//
// Any thread; pure functions.

#include <string>

namespace vr360::server {

// True for "NAME", "NAME:PORT", "[IPV6]" and "[IPV6]:PORT" with NAME of letters, digits, '-', '.'
// and '_' (an IPv4 address is such a name) and PORT from 1 to 65535.
bool IsValidHost(const std::string& host);

struct PublicUrlRequest {
    std::string Host;                      // the Host header ("" when none)
    const std::string* ForwardedHost = nullptr;
    const std::string* ForwardedProto = nullptr;
    bool FromTrustedProxy = false;         // X-Forwarded-* count only then
    bool Secure = false;                   // came over TLS: "https" unless a trusted proxy says
};

// "SCHEME://HOST/". The forwarded values (their first entry, when a chain of proxies listed
// several) are taken from a trusted proxy only; the scheme is "http" or "https", otherwise
// "https" for a request that came over TLS and "http" for one that did not; a host that is not valid gives way to the Host header, then to `fallbackHost`.
std::string PublicBaseUrl(const PublicUrlRequest& request, const std::string& fallbackHost);

}  // namespace vr360::server
