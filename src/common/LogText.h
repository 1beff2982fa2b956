#pragma once
// Makes a caller-supplied text safe to put into one log line: control characters (C0, DEL,
// C1, line and paragraph separators), bidirectional formatting marks (which make a line read
// as another) and bytes that are not UTF-8 become visible escapes ("\n", "\x1b", "\u202e"),
// and a backslash is doubled, so a path can never start a forged line, reorder one, or pass
// for an escape it is not. Pure; any thread.
#include <string>
#include <string_view>

namespace ovra {

struct LogText {
    static std::string escaped(std::string_view text);
    // True when the text holds a NUL or any other control character (C0, DEL or C1).
    static bool hasControlCharacter(std::string_view text);
    // A bidirectional formatting mark: U+061C, U+200E-200F, U+202A-202E, U+2066-2069.
    static bool isBidiMark(char32_t cp);
};

} // namespace ovra
