#pragma once
// Reachability: the platform's view of whether the internet can be reached, as a phone reports
// it (carrier data, local network, or not reachable). It is a state, not a test connection.
//
// On the desktop: reachable through the local network when any network interface other than
// loopback is up, or when the backend itself is on loopback (the demo catalogue). `--offline`
// forces "not reachable"; tests and scripts may force any state.
//
// Threads: main thread only.

#include <optional>
#include <string>

namespace vr360 {

enum class NetworkReachability { NotReachable, ReachableViaCarrierDataNetwork, ReachableViaLocalAreaNetwork };

class Reachability {
public:
    NetworkReachability Get() const;
    bool IsReachable() const { return Get() != NetworkReachability::NotReachable; }

    void SetOffline(bool offline) { mOffline = offline; }
    // Forces the state (tests, the script's "network on|off"); nullopt returns to the platform's.
    void Force(std::optional<NetworkReachability> state) { mForced = state; }
    // The backend's base URL: a backend on loopback counts as reachable.
    void SetBackendUrl(std::string url) { mBackendUrl = std::move(url); }

    static bool IsLoopbackUrl(const std::string& url);
    static bool AnyNonLoopbackInterfaceUp();

private:
    bool mOffline = false;
    std::optional<NetworkReachability> mForced;
    std::string mBackendUrl;
};

}  // namespace vr360
