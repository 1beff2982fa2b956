/*
 * Hashes an open file piece by piece and gives a digest only if it is the probed file and its
 * length holds to the end. Each piece near the end asks for one byte too many, so growth shows as
 * an extra byte and a short piece marks the end.
 */
#include "infrastructure/scanning/ContentDigest.h"

#include "infrastructure/scanning/FileProbe.h"
#include "infrastructure/scanning/ZeroDigests.h"
#include "platform/files/ReadOnlyFile.h"

namespace ovra {

// One readAt may deliver less than asked, so this repeats until the piece is full, the file ends
// or expectedEnd is met exactly, which saves a last read that would return 0.
long readPiece(ReadOnlyFile& file, char* into, std::size_t length, std::int64_t offset, std::int64_t expectedEnd) {
    std::size_t got = 0;
    while (got < length) {
        const long n = file.readAt(into + got, length - got, offset + static_cast<std::int64_t>(got));
        if (n < 0) return -1;
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
        if (offset + static_cast<std::int64_t>(got) == expectedEnd) break;
    }
    return static_cast<long>(got);
}

std::size_t pieceLength(std::size_t buffer, std::int64_t offset, std::int64_t size) {
    const std::int64_t left = size - offset;
    // With a 4096-byte buffer and 10000 bytes, the third piece has 1808 left and asks for 1809.
    return left >= static_cast<std::int64_t>(buffer) ? buffer : static_cast<std::size_t>(left + 1);
}

// Only a hint that the file may have holes; contentDigest uses it to decide whether holdsNoData is
// worth asking.
bool mayHoldNoData(const ReadOnlyFile& file) { return file.allocatedSize() < file.size(); }

std::optional<Sha256::Digest> contentDigest(ReadOnlyFile file, const FileProbe& probe, std::int64_t size, std::span<char> buffer,
                                            std::stop_token stop, ZeroDigests* zeros) {
    // Device and inode show whether the path now leads to another file than the probed one.
    if (!file.isOpen() || file.size() != size || file.device() != probe.device || file.inode() != probe.inode)
        return std::nullopt;
    if (zeros && mayHoldNoData(file) && file.holdsNoData()) return zeros->of(size, stop);
    Sha256 sha;
    for (std::int64_t offset = 0;;) {
        if (stop.stop_requested()) return std::nullopt;
        // The buffer must not be empty: pieces of length 0 would never move the offset.
        const std::size_t want = pieceLength(buffer.size(), offset, size);
        const long n = readPiece(file, buffer.data(), want, offset, size);
        if (n < 0 || offset + n > size) return std::nullopt; // unreadable, or grown while being read
        sha.update(buffer.data(), static_cast<std::size_t>(n));
        offset += n;
        if (static_cast<std::size_t>(n) < want) {
            if (offset != size) return std::nullopt; // shrunk while being read
            return sha.digest();
        }
    }
}

} // namespace ovra
