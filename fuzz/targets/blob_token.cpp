// vr360-server's download tokens on any container, expiry and signature (the input split at
// its first two NUL bytes). Checks that a token is accepted only as issued, for its own
// container and before its expiry, and that an issued token is accepted.

#include <charconv>
#include <cstdint>

#include "FuzzSupport.h"
#include "server/BlobToken.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vr360;
    using server::BlobTokenSigner;
    static const BlobTokenSigner signer("vr360-fuzz-secret");
    const std::string input = fuzz::Text(data, size);
    const auto a = input.find('\0');
    const auto b = a == std::string::npos ? a : input.find('\0', a + 1);
    const std::string container = input.substr(0, a);
    const std::string expiry = a == std::string::npos ? "" : input.substr(a + 1, b == std::string::npos ? b : b - a - 1);
    const std::string signature = b == std::string::npos ? "" : input.substr(b + 1);
    constexpr std::int64_t kNow = 1700000000000;

    if (signer.Verify(container, expiry, signature, kNow)) {
        std::int64_t expiryMs = 0;
        auto [end, ec] = std::from_chars(expiry.data(), expiry.data() + expiry.size(), expiryMs);
        FUZZ_CHECK(ec == std::errc() && end == expiry.data() + expiry.size());
        FUZZ_CHECK(expiryMs >= kNow);
        if (std::to_string(expiryMs) == expiry)
            FUZZ_CHECK(signer.Issue(container, expiryMs) == "se=" + expiry + "&sig=" + signature);
    }

    // A token issued now for the container is accepted until it expires, and for no other
    // container; a changed byte of its signature is refused.
    const std::int64_t expiryMs = kNow + static_cast<std::int64_t>(size);
    const std::string token = signer.Issue(container, expiryMs);
    const std::string se = std::to_string(expiryMs);
    FUZZ_CHECK(token.rfind("se=" + se + "&sig=", 0) == 0);
    const std::string sig = token.substr(3 + se.size() + 5);
    FUZZ_CHECK(sig.size() == 64);
    FUZZ_CHECK(signer.Verify(container, se, sig, kNow));
    FUZZ_CHECK(signer.Verify(container, se, sig, expiryMs));
    FUZZ_CHECK(!signer.Verify(container, se, sig, expiryMs + 1));
    FUZZ_CHECK(!signer.Verify(container + "x", se, sig, kNow));
    if (!signature.empty() && signature != sig) FUZZ_CHECK(!signer.Verify(container, se, signature, kNow));
    std::string changed = sig;
    changed[size % changed.size()] ^= 1;
    FUZZ_CHECK(!signer.Verify(container, se, changed, kNow));
    return 0;
}
