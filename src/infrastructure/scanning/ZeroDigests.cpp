/*
 * Hashes a run of zeros in chunks from one static buffer and keeps the finished digest under its
 * size.
 */
#include "infrastructure/scanning/ZeroDigests.h"

#include "infrastructure/scanning/DuplicatesScanner.h"

#include <algorithm>
#include <vector>

namespace ovra {

std::optional<Sha256::Digest> ZeroDigests::of(std::int64_t size, std::stop_token stop) {
    // Held during the hashing too, so a second thread asking for the same size waits and then
    // finds the digest.
    std::lock_guard lock(mutex_);
    if (const auto it = known_.find(size); it != known_.end()) return it->second;
    static const std::vector<char> zeros(DuplicatesScanner::fullHashChunk, 0);
    Sha256 sha;
    for (std::int64_t left = size; left > 0;) {
        // Returning before the emplace keeps a partial digest out of known_.
        if (stop.stop_requested()) return std::nullopt;
        const auto n = static_cast<std::size_t>(std::min<std::int64_t>(left, static_cast<std::int64_t>(zeros.size())));
        sha.update(zeros.data(), n);
        left -= static_cast<std::int64_t>(n);
    }
    return known_.emplace(size, sha.digest()).first->second;
}

} // namespace ovra
