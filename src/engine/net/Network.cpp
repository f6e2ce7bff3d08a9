/*
 * Holds an engine's shared network set-up: the default REST limits, and the file backend, which is
 * made on first use so that its thread starts only when needed. It also words the size-limit error
 * and carries out a transfer's abort.
 */
#include <string>

#include "engine/Engine.h"
#include "engine/net/HttpBackend.h"
#include "engine/net/LocalFileReader.h"
#include "engine/net/RestClient.h"

namespace vr360 {

NetworkContext::NetworkContext() {
    restLimits.TotalTimeoutMs = kRestTotalTimeoutMs;
    restLimits.MaxBodyBytes = kRestMaxReplyBytes;
}

// The backends go with their last request; a transfer still running then ends "shutting down".
NetworkContext::~NetworkContext() = default;

const std::shared_ptr<HttpBackend>& NetworkContext::Files() {
    if (!files) files = std::make_shared<LocalFileReader>();
    return files;
}

std::string BodyTooLargeError(std::uint64_t maxBytes) {
    constexpr std::uint64_t kMiB = 1024 * 1024;
    // Whole multiples read as MiB: 2097152 gives "2 MiB", 1500000 gives "1500000 bytes".
    const std::string size = maxBytes % kMiB == 0 ? std::to_string(maxBytes / kMiB) + " MiB" : std::to_string(maxBytes) + " bytes";
    return "the reply is larger than " + size + "; nothing was kept";
}

void HttpTransferHandle::Abort() {
    // The exchange lets only the first caller through, so repeated aborts wake the backend once.
    if (mAborted.exchange(true, std::memory_order_acq_rel)) return;
    if (mWake) mWake();
}

NetworkContext& Network(Engine& engine) { return engine.Owned<NetworkContext>(); }
NetworkContext& Network() { return Network(Engine::Current()); }

}  // namespace vr360
