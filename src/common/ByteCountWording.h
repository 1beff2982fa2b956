#pragma once
// How a byte count under one kilobyte reads ("400 bytes"). The interface's language settings
// install the wording of the interface language; until then (and in programs without them)
// the count reads in English. Thread-safe.
#include <cstdint>
#include <string>

namespace ovra {

using ByteCountWording = std::string (*)(std::int64_t bytes);

void setByteCountWording(ByteCountWording wording);
// The installed wording of `bytes`, or the English one.
std::string byteCountWords(std::int64_t bytes);

} // namespace ovra
