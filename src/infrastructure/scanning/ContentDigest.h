#pragma once
// Reading a file's whole content for the duplicates scan: pieces that stop at the size the file
// had when probed, and its SHA-256.
#include "infrastructure/scanning/Sha256.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <stop_token>

namespace ovra {

class ReadOnlyFile;
class ZeroDigests;
struct FileProbe;

// Reads from `offset` until `length` bytes, the end of the file, or `expectedEnd` (the size the
// file had when opened): a read that stops there is the end, so the last piece of a file that
// kept its size costs one call instead of two. Asking for one byte more than is left sees a file
// that has grown. -1 on a failure.
long readPiece(ReadOnlyFile& file, char* into, std::size_t length, std::int64_t offset, std::int64_t expectedEnd);

// How much to ask for at `offset`: a whole buffer, or what is left and one byte more.
std::size_t pieceLength(std::size_t buffer, std::int64_t offset, std::int64_t size);

// Only a file that takes less room than its length can be a hole from start to end.
bool mayHoldNoData(const ReadOnlyFile& file);

// SHA-256 of the whole file through one reused buffer; nothing when the file cannot be read, is
// no longer the file that was probed, or the scan stops. With `zeros`, a file that holds no data
// at all reads as zeros: its digest is that of as many zero bytes, worked out once per size.
std::optional<Sha256::Digest> contentDigest(ReadOnlyFile file, const FileProbe& probe, std::int64_t size, std::span<char> buffer,
                                            std::stop_token stop, ZeroDigests* zeros = nullptr);

} // namespace ovra
