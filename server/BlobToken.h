#pragma once
// BlobToken: the download tokens of vr360-server. A token is the query "se=EXPIRY&sig=HEX",
// where EXPIRY is the Unix time in milliseconds after which it is refused and HEX the
// HMAC-SHA256 of "CONTAINER\nEXPIRY" under the server's secret. It is checked when a download
// starts; a transfer under way is not cut when the token expires.
// Any thread; plain values. The secret never leaves this object.

#include <cstdint>
#include <string>

namespace vr360::server {

class BlobTokenSigner {
public:
    // A secret of 32 random bytes.
    BlobTokenSigner();
    explicit BlobTokenSigner(std::string secret) : mSecret(std::move(secret)) {}

    std::string Issue(const std::string& container, std::int64_t expiryMs) const;
    // True when `expiry` and `signature` are a token of `container` valid at `nowMs`.
    bool Verify(const std::string& container, const std::string& expiry, const std::string& signature,
                std::int64_t nowMs) const;

    static std::int64_t NowMs();

private:
    std::string Sign(const std::string& container, const std::string& expiry) const;
    std::string mSecret;
};

}  // namespace vr360::server
