#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace ovra {

// Decodes bytes as UTF-8, replacing every maximal invalid subpart with U+FFFD.
std::string sanitizeUtf8(std::string_view bytes);
bool isValidUtf8(std::string_view bytes);

// The text of a C string buffer filled by a system call: the bytes before the first zero
// (all bytes when there is none), decoded as UTF-8 with replacement. Never fails.
std::string ovraStringFromNullTerminated(std::span<const std::int8_t> buffer);
std::string ovraStringFromNullTerminated(std::span<const char> buffer);

// ASCII-only helpers (locale independent).
std::string asciiLower(std::string_view s);
std::string_view trimAscii(std::string_view s);
bool startsWith(std::string_view s, std::string_view prefix);
bool endsWith(std::string_view s, std::string_view suffix);

} // namespace ovra
