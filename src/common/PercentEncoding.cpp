/*
 * Converts bytes to and from %XX text. Encoding accepts any byte; decoding gives an empty result
 * at the first malformed escape instead of a partial text.
 */
#include "common/PercentEncoding.h"

namespace ovra {
namespace {

bool isUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' ||
           c == '~';
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

std::string percentEncode(std::string_view bytes, std::string_view alsoKeep) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        // Without the unsigned cast, a byte of 0x80 or above could be negative and index outside
        // the hex table; 0xE4 gives digits 14 and 4, so "%E4".
        const auto c = static_cast<unsigned char>(ch);
        // A NUL byte is encoded even when alsoKeep contains one.
        if (isUnreserved(c) || (c != '\0' && alsoKeep.find(ch) != std::string_view::npos)) {
            out += ch;
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::optional<std::string> percentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Both digits must lie within the text: "%2F" decodes to "/", while "%2" at the end fails.
        if (i + 2 >= text.size()) return std::nullopt;
        const int hi = hexValue(text[i + 1]);
        const int lo = hexValue(text[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return out;
}

} // namespace ovra
