#pragma once
// TrustedProxies: the addresses of the proxies (nginx, a load balancer) whose X-Forwarded-*
// headers vr360-server believes. From any other peer those headers are ignored: anyone can send
// them, so only a proxy that sets them itself may speak for its clients.
//
// Any thread once filled (Add is called before serving starts); plain values.

#include <optional>
#include <set>
#include <string>

namespace vr360::server {

// The text form of an IPv4 or IPv6 address literal as inet_ntop writes it ("::ffff:10.0.0.1"
// becomes "10.0.0.1"), or none when `text` is not an address literal.
std::optional<std::string> CanonicalAddress(const std::string& text);

class TrustedProxies {
public:
    // False when `address` is not an IPv4 or IPv6 address literal.
    bool Add(const std::string& address);
    bool Contains(const std::string& address) const;
    bool Empty() const { return mAddresses.empty(); }

    // The client of a request that came from `peer` with the X-Forwarded-For list `forwarded`
    // (all its headers joined by commas; null when there was none). From a trusted peer the list
    // is read from its end, each proxy's entry skipped, and the first address that is not a
    // trusted proxy is the client: the entries before it came from the client itself and may be
    // anything. From any other peer, or when the list holds no address, the client is `peer`.
    std::string ClientAddress(const std::string& peer, const std::string* forwarded) const;

private:
    std::set<std::string> mAddresses;
};

}  // namespace vr360::server
