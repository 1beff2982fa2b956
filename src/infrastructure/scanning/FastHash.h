#pragma once
// A fast 64-bit non-cryptographic hash (the XXH64 algorithm). Used only to tell contents apart
// cheaply before a full cryptographic hash: a collision costs work, never a wrong result.
#include <cstddef>
#include <cstdint>

namespace ovra {

std::uint64_t fastHash64(const void* data, std::size_t length, std::uint64_t seed = 0);

} // namespace ovra
