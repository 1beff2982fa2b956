#pragma once
// SHA-256 through OpenSSL (which uses the CPU's SHA instructions when present).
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
    // Lower-case hexadecimal, two digits per byte. Ends the hash.
    std::string hexDigest();

private:
    EVP_MD_CTX* ctx_;
};

} // namespace ovra
