/*
 * Issues and checks expiring download tokens without keeping a record of them: Verify signs the
 * container and expiry again and compares the result. Issue and Verify share Sign, so a change to
 * its message or hex form invalidates the tokens already handed out. Tokens from one randomly
 * keyed signer also fail under another.
 */
#include "server/BlobToken.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <charconv>
#include <chrono>
#include <stdexcept>

namespace vr360::server {

BlobTokenSigner::BlobTokenSigner() {
    unsigned char bytes[32];
    if (RAND_bytes(bytes, sizeof bytes) != 1) throw std::runtime_error("no random bytes for the token secret");
    mSecret.assign(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

std::string BlobTokenSigner::Sign(const std::string& container, const std::string& expiry) const {
    const std::string message = container + "\n" + expiry;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), mSecret.data(), static_cast<int>(mSecret.size()),
         reinterpret_cast<const unsigned char*>(message.data()), message.size(), digest, &length);
    static const char* kHex = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 15];
    }
    return hex;
}

std::string BlobTokenSigner::Issue(const std::string& container, std::int64_t expiryMs) const {
    const std::string expiry = std::to_string(expiryMs);
    return "se=" + expiry + "&sig=" + Sign(container, expiry);
}

bool BlobTokenSigner::Verify(const std::string& container, const std::string& expiry, const std::string& signature,
                             std::int64_t nowMs) const {
    std::int64_t expiryMs = 0;
    auto [end, ec] = std::from_chars(expiry.data(), expiry.data() + expiry.size(), expiryMs);
    // The end test refuses trailing text such as "123x". The signature covers the expiry as
    // written, so "0123" does not pass with the signature issued for 123.
    if (expiry.empty() || ec != std::errc() || end != expiry.data() + expiry.size()) return false;
    // A token is still valid in the very millisecond of its expiry.
    if (nowMs > expiryMs) return false;
    const std::string expected = Sign(container, expiry);
    // CRYPTO_memcmp needs equal lengths; its running time does not depend on where the bytes
    // differ.
    if (signature.size() != expected.size()) return false;
    return CRYPTO_memcmp(signature.data(), expected.data(), expected.size()) == 0;
}

std::int64_t BlobTokenSigner::NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace vr360::server
