#pragma once
#include <cstddef>
#include <span>

namespace ovra {

// Fills the buffer from the kernel's cryptographically secure random source. False only when
// the source is unavailable; the buffer content is then unspecified.
bool fillSecureRandom(std::span<std::byte> buffer);

} // namespace ovra
