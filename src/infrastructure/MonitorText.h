#pragma once
// The monitoring services' user-facing texts go through the interface-language lookup.
#include "common/Format.h"

#include <string>
#include <string_view>

namespace ovra {

std::string monitorLoc(std::string_view key);
std::string monitorLocF(std::string_view key, std::initializer_list<FormatArg> args);

// A byte count as display text: "0 B" below 1, else decimal units (bytes, KB, MB, GB, TB).
std::string formattedBytes(std::int64_t bytes);

} // namespace ovra
