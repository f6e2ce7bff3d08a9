/*
 * Chooses the scheme and host for a reply's links and joins them into a base URL. PublicBaseUrl
 * passes each host taken from the request through IsValidHost before using it; fallbackHost is
 * used as given, so the caller must supply a usable one.
 */
#include "server/PublicUrl.h"

#include <arpa/inet.h>

#include <cctype>

namespace vr360::server {
namespace {

bool IsValidPort(const std::string& text) {
    // Five digits at most keep value below 100000, so the sum cannot overflow.
    if (text.empty() || text.size() > 5) return false;
    long value = 0;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
        value = value * 10 + (c - '0');
    }
    return value >= 1 && value <= 65535;
}

std::string FirstEntry(const std::string& list) {
    std::string entry = list.substr(0, list.find(','));
    // For an entry of blanks alone the first erase empties it; the second search then gives npos,
    // and npos + 1 wraps to 0, a valid position.
    entry.erase(0, entry.find_first_not_of(" \t"));
    entry.erase(entry.find_last_not_of(" \t") + 1);
    return entry;
}

}  // namespace

bool IsValidHost(const std::string& host) {
    if (host.empty() || host.size() > 261) return false;
    std::string name = host;
    std::string port;
    if (host[0] == '[') {
        const auto close = host.find(']');
        if (close == std::string::npos) return false;
        // Only a real IPv6 address: "[...]" or "[1.2.3.4]" is no host.
        in6_addr address{};
        if (::inet_pton(AF_INET6, host.substr(1, close - 1).c_str(), &address) != 1) return false;
        if (close + 1 == host.size()) return true;
        // In "[::1]:8080" close is 4, so the colon must be at 5 and the port starts at 6.
        if (host[close + 1] != ':') return false;
        return IsValidPort(host.substr(close + 2));
    }
    // Splitting at the first colon refuses an IPv6 address without brackets: "::1" leaves ":1" as
    // the port.
    if (const auto colon = host.find(':'); colon != std::string::npos) {
        name = host.substr(0, colon);
        port = host.substr(colon + 1);
        if (!IsValidPort(port)) return false;
    }
    if (name.empty() || name.size() > 253) return false;
    for (char c : name) {
        const bool ok = std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_';
        if (!ok) return false;
    }
    return true;
}

std::string PublicBaseUrl(const PublicUrlRequest& request, const std::string& fallbackHost) {
    std::string scheme = request.Secure ? "https" : "http";
    std::string host;
    if (request.FromTrustedProxy) {
        if (request.ForwardedProto) {
            std::string proto = FirstEntry(*request.ForwardedProto);
            for (char& c : proto) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            // Another scheme or an empty entry leaves the one chosen from request.Secure.
            if (proto == "https" || proto == "http") scheme = proto;
        }
        if (request.ForwardedHost) {
            const std::string forwarded = FirstEntry(*request.ForwardedHost);
            if (IsValidHost(forwarded)) host = forwarded;
        }
    }
    if (host.empty() && IsValidHost(request.Host)) host = request.Host;
    if (host.empty()) host = fallbackHost;
    return scheme + "://" + host + "/";
}

}  // namespace vr360::server
