/*
 * Reduces address text to one canonical spelling and uses it to decide which client a request
 * counts for. Add stores that spelling and Contains converts its argument the same way, so
 * different spellings of one address match. ClientAddress reads the forwarded list only when the
 * direct peer is a stored proxy.
 */
#include "server/TrustedProxies.h"

#include <arpa/inet.h>

#include <cstring>

namespace vr360::server {

std::optional<std::string> CanonicalAddress(const std::string& text) {
    if (text.empty() || text.size() >= INET6_ADDRSTRLEN) return std::nullopt;
    char out[INET6_ADDRSTRLEN] = {};
    in_addr v4{};
    if (::inet_pton(AF_INET, text.c_str(), &v4) == 1) {
        ::inet_ntop(AF_INET, &v4, out, sizeof out);
        return std::string(out);
    }
    in6_addr v6{};
    if (::inet_pton(AF_INET6, text.c_str(), &v6) != 1) return std::nullopt;
    // An IPv4-mapped address keeps its IPv4 part in the last four of its sixteen bytes; writing it
    // as plain IPv4 lets both forms match one stored entry.
    if (IN6_IS_ADDR_V4MAPPED(&v6)) {
        std::memcpy(&v4, &v6.s6_addr[12], 4);
        ::inet_ntop(AF_INET, &v4, out, sizeof out);
    } else {
        ::inet_ntop(AF_INET6, &v6, out, sizeof out);
    }
    return std::string(out);
}

bool TrustedProxies::Add(const std::string& address) {
    auto canonical = CanonicalAddress(address);
    if (!canonical) return false;
    mAddresses.insert(*canonical);
    return true;
}

bool TrustedProxies::Contains(const std::string& address) const {
    if (mAddresses.empty()) return false;
    auto canonical = CanonicalAddress(address);
    return canonical && mAddresses.count(*canonical) > 0;
}

std::string TrustedProxies::ClientAddress(const std::string& peer, const std::string* forwarded) const {
    if (!forwarded || !Contains(peer)) return peer;
    std::size_t end = forwarded->size();
    while (true) {
        // After a leading comma end is 0, and end - 1 would wrap and search the whole list again.
        // For "x, C, P" with P a stored proxy, the first pass skips P and sets end to 4, the
        // second returns C, and x is never read.
        const std::size_t comma = end == 0 ? std::string::npos : forwarded->rfind(',', end - 1);
        const std::size_t begin = comma == std::string::npos ? 0 : comma + 1;
        std::string entry = forwarded->substr(begin, end - begin);
        entry.erase(0, entry.find_first_not_of(" \t"));
        entry.erase(entry.find_last_not_of(" \t") + 1);
        // An entry that is no address (a port appended, "unknown", garbage) ends the walk: what
        // lies before it cannot be told apart from what the client wrote.
        auto address = CanonicalAddress(entry);
        if (!address) return peer;
        if (!mAddresses.count(*address)) return *address;
        if (comma == std::string::npos) return peer;
        end = comma;
    }
}

}  // namespace vr360::server
