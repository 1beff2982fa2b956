/*
 * Checks and repairs UTF-8 and offers a few byte-wise ASCII helpers. sequenceAt judges the
 * sequence at one position, and sanitizeUtf8 and isValidUtf8 step through the text by its result,
 * which is never 0, so their loops always advance. The C buffer functions cut at the first zero
 * and then sanitize.
 */
#include "common/Text.h"

namespace ovra {

namespace {

// Length of a valid UTF-8 sequence starting at i, or the length of the maximal invalid
// subpart (at least 1) as a negative number.
int sequenceAt(std::string_view s, size_t i) {
    auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = b(i);
    if (c < 0x80) return 1;
    int need;
    // The lead byte narrows the range of the second byte only: E0 and F0 shut out overlong forms,
    // ED the surrogates, F4 code points above U+10FFFF.
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF)
        need = 1;
    else if (c == 0xE0) {
        need = 2;
        lo = 0xA0;
    } else if (c >= 0xE1 && c <= 0xEC)
        need = 2;
    else if (c == 0xED) {
        need = 2;
        hi = 0x9F;
    } else if (c >= 0xEE && c <= 0xEF)
        need = 2;
    else if (c == 0xF0) {
        need = 3;
        lo = 0x90;
    } else if (c >= 0xF1 && c <= 0xF3)
        need = 3;
    else if (c == 0xF4) {
        need = 3;
        hi = 0x8F;
    } else
        return -1;
    // On failure k counts the good bytes before the bad one, which is then judged anew as a start.
    // E2 82 41 fails at k = 2 and returns -2: one U+FFFD, then "A".
    for (int k = 1; k <= need; ++k) {
        if (i + static_cast<size_t>(k) >= s.size()) return -k;
        unsigned char x = b(i + static_cast<size_t>(k));
        unsigned char l = k == 1 ? lo : 0x80, h = k == 1 ? hi : 0xBF;
        if (x < l || x > h) return -k;
    }
    return need + 1;
}

} // namespace

std::string sanitizeUtf8(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        int n = sequenceAt(s, i);
        if (n > 0) {
            out.append(s.substr(i, static_cast<size_t>(n)));
            i += static_cast<size_t>(n);
        } else {
            // U+FFFD takes three bytes, so the result can outgrow the reserved size.
            out += "\xEF\xBF\xBD";
            i += static_cast<size_t>(-n);
        }
    }
    return out;
}

bool isValidUtf8(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        int n = sequenceAt(s, i);
        if (n < 0) return false;
        i += static_cast<size_t>(n);
    }
    return true;
}

std::string ovraStringFromNullTerminated(std::span<const char> buffer) {
    size_t n = 0;
    while (n < buffer.size() && buffer[n] != 0) ++n;
    return sanitizeUtf8(std::string_view(buffer.data(), n));
}

std::string ovraStringFromNullTerminated(std::span<const std::int8_t> buffer) {
    return ovraStringFromNullTerminated(std::span<const char>(reinterpret_cast<const char*>(buffer.data()), buffer.size()));
}

std::string asciiLower(std::string_view s) {
    std::string out(s);
    // Bytes from 0x80 up stay untouched, so valid UTF-8 remains valid.
    for (auto& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string_view trimAscii(std::string_view s) {
    auto ws = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!s.empty() && ws(s.front())) s.remove_prefix(1);
    while (!s.empty() && ws(s.back())) s.remove_suffix(1);
    return s;
}

bool startsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }
// The size test comes first because the subtraction would wrap for a suffix longer than s.
bool endsWith(std::string_view s, std::string_view p) { return s.size() >= p.size() && s.substr(s.size() - p.size()) == p; }

} // namespace ovra
