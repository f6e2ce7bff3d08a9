// vr360-server's Range check on any header and file size. The first 8 bytes of the input give
// the file size (up to 1 TiB, as files are), the rest is the header. Checks that the bytes
// announced for a single range fit the file, and that a satisfiable single range of a known
// form announces exactly what it covers.

#include <cstdint>
#include <cstring>

#include "FuzzSupport.h"
#include "server/RequestRules.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vr360;
    std::uint64_t fileSize = 0;
    if (size >= 8) {
        std::memcpy(&fileSize, data, 8);
        data += 8;
        size -= 8;
    }
    fileSize &= (std::uint64_t{1} << 40) - 1;
    const std::string header = fuzz::Text(data, size);
    std::int64_t bytes = -1;
    const bool satisfiable = server::RangesSatisfiable(header, fileSize, bytes);
    FUZZ_CHECK(bytes >= 0);
    if (satisfiable && header.find(',') == std::string::npos) {
        FUZZ_CHECK(static_cast<std::uint64_t>(bytes) <= fileSize);
        // "bytes=A-B", "bytes=A-" and "bytes=-N" with plain digits: the covered length.
        const std::string rangeText = header.rfind("bytes=", 0) == 0 ? header.substr(6) : std::string();
        const auto dash = rangeText.find('-');
        const bool digits = !rangeText.empty() && dash != std::string::npos &&
                            rangeText.find_first_not_of("0123456789-") == std::string::npos &&
                            rangeText.find('-', dash + 1) == std::string::npos && rangeText.size() < 19;
        if (digits) {
            const std::string a = rangeText.substr(0, dash);
            const std::string b = rangeText.substr(dash + 1);
            const auto n = static_cast<std::int64_t>(fileSize);
            if (!a.empty()) {
                const std::int64_t first = std::stoll(a);
                const std::int64_t last = b.empty() ? n - 1 : std::min<std::int64_t>(std::stoll(b), n - 1);
                FUZZ_CHECK(bytes == (last >= first ? last - first + 1 : 0));
            } else if (!b.empty()) {
                FUZZ_CHECK(bytes == std::min<std::int64_t>(std::stoll(b), n));
            }
        }
    }
    return 0;
}
