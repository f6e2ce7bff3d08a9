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

NetworkContext& Network(Engine& engine) { return engine.Owned<NetworkContext>(); }
NetworkContext& Network() { return Network(Engine::Current()); }

}  // namespace vr360
