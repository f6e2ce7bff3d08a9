/*
 * Works out the network state afresh on each Get, from the settings held in the object and the
 * system's interface list. A forced state comes first, then the offline flag, and only then the
 * backend URL and the interfaces. The two static helpers keep no state.
 */
#include "engine/storage/Reachability.h"

#include <ifaddrs.h>
#include <net/if.h>

#include <algorithm>
#include <cctype>

namespace vr360 {

NetworkReachability Reachability::Get() const {
    if (mForced) return *mForced;
    if (mOffline) return NetworkReachability::NotReachable;
    if (IsLoopbackUrl(mBackendUrl) || AnyNonLoopbackInterfaceUp()) {
        return NetworkReachability::ReachableViaLocalAreaNetwork;
    }
    return NetworkReachability::NotReachable;
}

bool Reachability::IsLoopbackUrl(const std::string& url) {
    std::string lower = url;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    const std::size_t scheme = lower.find("://");
    if (scheme == std::string::npos) return false;
    std::string host = lower.substr(scheme + 3);
    host = host.substr(0, host.find_first_of("/?#"));
    // Drops the user part; the last "@" counts, as a password may hold one too.
    if (const auto at = host.rfind('@'); at != std::string::npos) host = host.substr(at + 1);
    if (!host.empty() && host.front() == '[') {
        // For "[::1]:8080" the "]" is at 4, so 3 characters from index 1 give "::1".
        host = host.substr(1, host.find(']') == std::string::npos ? std::string::npos : host.find(']') - 1);
        return host == "::1";
    }
    host = host.substr(0, host.find(':'));
    return host == "localhost" || host.rfind("127.", 0) == 0;
}

bool Reachability::AnyNonLoopbackInterfaceUp() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    bool up = false;
    for (ifaddrs* it = list; it; it = it->ifa_next) {
        if (!it->ifa_addr) continue;
        const unsigned flags = it->ifa_flags;
        if ((flags & IFF_UP) && (flags & IFF_RUNNING) && !(flags & IFF_LOOPBACK)) {
            up = true;
            // Leaves the loop rather than the function, so the list is still freed.
            break;
        }
    }
    freeifaddrs(list);
    return up;
}

}  // namespace vr360
