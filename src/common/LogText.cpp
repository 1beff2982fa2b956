/*
 * Makes any byte string fit to show on one log line by escaping line breaks, control characters,
 * direction marks and bytes that are not UTF-8. The check and the escaping both walk the text
 * through decodeUtf8 and step over one byte where it reports 0, so they always move on.
 */
#include "common/LogText.h"

#include <cstdint>

namespace ovra {
namespace {

constexpr char kHex[] = "0123456789abcdef";

// Length of the valid UTF-8 sequence at `i` and its code point; 0 when the bytes are not one.
size_t decodeUtf8(std::string_view s, size_t i, char32_t& cp) {
    const auto b = static_cast<unsigned char>(s[i]);
    size_t len = 0;
    if (b < 0x80) {
        cp = b;
        return 1;
    }
    // 0xc0 and 0xc1 could only begin overlong forms, and bytes above 0xf4 only code points past
    // 0x10ffff.
    if (b >= 0xc2 && b <= 0xdf)
        len = 2, cp = b & 0x1f;
    else if (b >= 0xe0 && b <= 0xef)
        len = 3, cp = b & 0x0f;
    else if (b >= 0xf0 && b <= 0xf4)
        len = 4, cp = b & 0x07;
    else
        return 0;
    if (i + len > s.size()) return 0;
    for (size_t k = 1; k < len; ++k) {
        const auto c = static_cast<unsigned char>(s[i + k]);
        if ((c & 0xc0) != 0x80) return 0;
        cp = (cp << 6) | (c & 0x3f);
    }
    // Indexed by length: the smallest code point that needs that many bytes. It rejects overlong
    // forms such as e0 80 af, which would otherwise decode to '/'.
    const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < least[len] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return 0;
    return len;
}

bool isControl(char32_t cp) { return cp < 0x20 || (cp >= 0x7f && cp <= 0x9f); }

} // namespace

// These characters change the order in which the text around them is displayed without being
// visible themselves.
bool LogText::isBidiMark(char32_t cp) {
    return cp == 0x061c || cp == 0x200e || cp == 0x200f || (cp >= 0x202a && cp <= 0x202e) || (cp >= 0x2066 && cp <= 0x2069);
}

bool LogText::hasControlCharacter(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        char32_t cp = 0;
        const size_t len = decodeUtf8(text, i, cp);
        if (len == 0) {
            ++i; // not UTF-8: not a control character as such
            continue;
        }
        if (isControl(cp)) return true;
        i += len;
    }
    return false;
}

std::string LogText::escaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        char32_t cp = 0;
        const size_t len = decodeUtf8(text, i, cp);
        if (len == 0) {
            const auto b = static_cast<unsigned char>(text[i++]);
            out += "\\x";
            out += kHex[b >> 4];
            out += kHex[b & 0xf];
            continue;
        }
        // Doubling the backslash keeps a typed "\n" (two characters) distinct from an escaped line
        // break.
        if (cp == '\\') {
            out += "\\\\";
        } else if (cp == '\n') {
            out += "\\n";
        } else if (cp == '\r') {
            out += "\\r";
        } else if (cp == '\t') {
            out += "\\t";
        } else if (cp < 0x100 && isControl(cp)) {
            out += "\\x";
            out += kHex[cp >> 4];
            out += kHex[cp & 0xf];
        } else if (cp == 0x2028 || cp == 0x2029 || isBidiMark(cp)) {
            out += "\\u";
            for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(cp >> shift) & 0xf];
        } else {
            out.append(text.substr(i, len));
        }
        i += len;
    }
    return out;
}

} // namespace ovra
