/*
 * Wraps a one-shot SHA-256 context: construct, update any number of times, then take the digest
 * once. `ended_` guards the finished context, so later updates are ignored.
 */
#include "infrastructure/scanning/Sha256.h"

#include "platform/crypto/CryptoLibrary.h"

namespace ovra {

Sha256::Sha256() : ctx_(std::make_unique<SHA256_CTX>()) { CryptoLibrary::get().sha256Init(ctx_.get()); }

// Defined here, where the context type is complete; the header only declares it.
Sha256::~Sha256() = default;

void Sha256::update(const void* data, std::size_t length) {
    if (!ended_ && length > 0) CryptoLibrary::get().sha256Update(ctx_.get(), data, length);
}

Sha256::Digest Sha256::digest() {
    Digest out{};
    if (ended_) return out;
    ended_ = true;
    if (CryptoLibrary::get().sha256Final(out.data(), ctx_.get()) != 1) out.fill(0);
    return out;
}

std::string Sha256::hex(const Digest& digest) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out(digest.size() * 2, '0');
    for (std::size_t i = 0; i < digest.size(); ++i) {
        // High half first: 0xaf becomes "af".
        out[2 * i] = digits[digest[i] >> 4];
        out[2 * i + 1] = digits[digest[i] & 15];
    }
    return out;
}

std::string Sha256::hexDigest() {
    // An ended hash gives an empty text, not 64 zeros.
    if (ended_) return {};
    return hex(digest());
}

} // namespace ovra
