#pragma once
// Makes a caller-supplied text safe to put into one log line: control characters (C0, DEL,
// C1, line and paragraph separators) and bytes that are not UTF-8 become visible escapes
// ("\n", "\x1b", "\u2028"), and a backslash is doubled, so a path can never start a forged
// line or pass for an escape it is not. Pure; any thread.
#include <string>
#include <string_view>

namespace ovra {

struct HelperLogText {
    static std::string escaped(std::string_view text);
    // True when the text holds a NUL or any other control character (C0, DEL or C1).
    static bool hasControlCharacter(std::string_view text);
};

} // namespace ovra
