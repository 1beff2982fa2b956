#pragma once
// SHA-256 through OpenSSL's block functions (which use the CPU's SHA instructions when present).
// The digest-object interface is not used on purpose: its first use loads OpenSSL's provider
// tables and name maps, about 2.3 MiB of resident memory, for one fixed algorithm.
#include <array>
#include <cstddef>
#include <memory>
#include <string>

struct SHA256state_st;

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
    std::unique_ptr<SHA256state_st> ctx_;
    bool ended_ = false;
};

} // namespace ovra
