#pragma once
// Percent-encoding of raw path bytes, shared by the file-URL and Trash formats, which differ
// only in which characters besides the unreserved URI set they keep as they are.
#include <optional>
#include <string>
#include <string_view>

namespace ovra {

// Every byte but the unreserved URI characters (A-Z a-z 0-9 - . _ ~) and those in `alsoKeep`
// as upper-case %XX.
std::string percentEncode(std::string_view bytes, std::string_view alsoKeep);
// The Trash path encoding: unreserved characters and "/" stay, every other byte becomes %XX.
inline std::string percentEncodePath(std::string_view bytes) { return percentEncode(bytes, "/"); }
// Nothing for a malformed escape (truncated or not hexadecimal).
std::optional<std::string> percentDecode(std::string_view text);

} // namespace ovra
