#pragma once
// SHA-256 of `size` zero bytes, worked out once per size: the digest of a file that is one hole
// from start to end. Shared by the reading threads of one scan.
#include "infrastructure/scanning/Sha256.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <stop_token>

namespace ovra {

class ZeroDigests {
public:
    // Nothing when the scan stops meanwhile.
    std::optional<Sha256::Digest> of(std::int64_t size, std::stop_token stop);

private:
    std::mutex mutex_;
    std::map<std::int64_t, Sha256::Digest> known_;
};

} // namespace ovra
