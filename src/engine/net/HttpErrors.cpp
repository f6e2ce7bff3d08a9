// The error texts of HttpWorker's limits that both platforms' workers give.
#include "engine/net/HttpWorker.h"

namespace vr360 {

std::string BodyTooLargeError(std::uint64_t maxBytes) {
    constexpr std::uint64_t kMiB = 1024 * 1024;
    const std::string size = maxBytes % kMiB == 0 ? std::to_string(maxBytes / kMiB) + " MiB" : std::to_string(maxBytes) + " bytes";
    return "the reply is larger than " + size + "; nothing was kept";
}

}  // namespace vr360
