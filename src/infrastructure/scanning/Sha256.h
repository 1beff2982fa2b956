#pragma once
// SHA-256 through OpenSSL (which uses the CPU's SHA instructions when present).
#include <array>
#include <cstddef>
#include <memory>
#include <string>

typedef struct evp_md_ctx_st EVP_MD_CTX;

namespace ovra {

class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void update(const void* data, std::size_t length);
    using Digest = std::array<unsigned char, 32>;
    // The 32 bytes of the hash (all zero if the library failed). Ends the hash.
    Digest digest();
    // Lower-case hexadecimal, two digits per byte. Ends the hash.
    std::string hexDigest();
    static std::string hex(const Digest& digest);

private:
    EVP_MD_CTX* ctx_;
};

} // namespace ovra
