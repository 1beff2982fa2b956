#include "infrastructure/scanning/Sha256.h"

// The block functions are marked deprecated in favour of the digest objects; they remain part
// of OpenSSL 3 and give the same digests without loading the providers.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/sha.h>

namespace ovra {

Sha256::Sha256() : ctx_(std::make_unique<SHA256_CTX>()) { SHA256_Init(ctx_.get()); }

Sha256::~Sha256() = default;

void Sha256::update(const void* data, std::size_t length) {
    if (!ended_ && length > 0) SHA256_Update(ctx_.get(), data, length);
}

Sha256::Digest Sha256::digest() {
    Digest out{};
    if (ended_) return out;
    ended_ = true;
    if (SHA256_Final(out.data(), ctx_.get()) != 1) out.fill(0);
    return out;
}

std::string Sha256::hex(const Digest& digest) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out(digest.size() * 2, '0');
    for (std::size_t i = 0; i < digest.size(); ++i) {
        out[2 * i] = digits[digest[i] >> 4];
        out[2 * i + 1] = digits[digest[i] & 15];
    }
    return out;
}

std::string Sha256::hexDigest() {
    if (ended_) return {};
    return hex(digest());
}

} // namespace ovra
