/*
 * Lowers a path component by one of two routes. Pure ASCII goes straight to asciiLower; other text
 * is decoded into runs of code points, and each run is normalized, lowered and appended once an
 * invalid sequence or the end of input closes it.
 */
#include "shared/CanonicalText.h"

#include "common/Text.h"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace ovra {
namespace {

bool isAscii(std::string_view s) {
    for (unsigned char c : s)
        if (c >= 0x80) return false;
    return true;
}

// Falls back to the text as given when the normalizer is unavailable or fails, so lower-casing
// still takes place.
void appendCanonical(const icu::UnicodeString& text, std::string& out) {
    if (text.isEmpty()) return;
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    icu::UnicodeString normalized = U_SUCCESS(status) ? nfc->normalize(text, status) : text;
    if (U_FAILURE(status)) normalized = text;
    normalized.toLower(icu::Locale::getRoot());
    normalized.toUTF8String(out);
}

} // namespace

std::string canonicalLowerComponent(std::string_view component) {
    if (isAscii(component)) return asciiLower(component);
    // Valid runs are canonicalized; each byte of an invalid sequence is copied unchanged.
    std::string out;
    icu::UnicodeString run;
    const auto* bytes = reinterpret_cast<const uint8_t*>(component.data());
    const int32_t length = static_cast<int32_t>(component.size());
    int32_t i = 0;
    while (i < length) {
        const int32_t start = i;
        UChar32 c;
        // Moves i past the sequence it read and makes c negative when that is ill-formed, so
        // [start, i) is the exact range to copy.
        U8_NEXT(bytes, i, length, c);
        if (c < 0) {
            // Flushed first to keep the order: for "É", 0xFF, "A" the output is "é", 0xFF, "a".
            appendCanonical(run, out);
            run.remove();
            out.append(component.substr(static_cast<size_t>(start), static_cast<size_t>(i - start)));
        } else {
            run.append(c);
        }
    }
    appendCanonical(run, out);
    return out;
}

} // namespace ovra
