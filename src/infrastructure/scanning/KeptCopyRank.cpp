#include "infrastructure/scanning/KeptCopyRank.h"

#include "common/Text.h"

#include <algorithm>
#include <array>
#include <memory>
#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace ovra {
namespace {

// Copy words written between words of other letters.
constexpr std::array<const char*, 6> kCopyWords = {"copy", "kopie", "copie", "copia", "cópia", "копия"};
// Copy words of scripts without spaces between words, as bytes: they are words file names
// carry, not texts of this app to translate.
constexpr std::array<const char*, 8> kCopyMarks = {"\xe5\x89\xaf\xe6\x9c\xac" /* 副本 */,
                                                   "\xe6\x8b\xb7\xe8\xb4\x9d" /* 拷贝 */,
                                                   "\xe6\x8b\xb7\xe8\xb2\x9d" /* 拷貝 */,
                                                   "\xe5\xa4\x8d\xe5\x88\xb6" /* 复制 */,
                                                   "\xe8\xa4\x87\xe8\xa3\xbd" /* 複製 */,
                                                   "\xe8\xa4\x87\xe6\x9c\xac" /* 複本 */,
                                                   "\xe3\x82\xb3\xe3\x83\x94\xe3\x83\xbc" /* コピー */,
                                                   "\xeb\xb3\xb5\xec\x82\xac\xeb\xb3\xb8" /* 복사본 */};

// The name without its last extension ("a (1).png" -> "a (1)"); a leading dot starts no extension.
std::string_view stemOf(std::string_view name) {
    const auto dot = name.rfind('.');
    return dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot);
}

// Case-folded, so that "COPY", "Copy" and "copy" compare equal. ICU alone (the scan runs in
// programs that load no toolkit).
icu::UnicodeString folded(std::string_view utf8) {
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
    text.foldCase();
    return text;
}

bool endsWithBracketedNumber(const icu::UnicodeString& stem) {
    int32_t end = stem.length();
    while (end > 0 && u_isUWhiteSpace(stem.char32At(end - 1))) end = stem.moveIndex32(end, -1);
    if (end < 3 || (stem[end - 1] != u')' && stem[end - 1] != u'\uff09')) return false;
    int32_t i = end - 1;
    const int32_t lastDigit = i;
    while (i > 0 && u_isdigit(stem.char32At(i - 1))) i = stem.moveIndex32(i, -1);
    return i < lastDigit && i > 0 && (stem[i - 1] == u'(' || stem[i - 1] == u'\uff08');
}

// A letter just before `at` or at `at` (code points, so letters beyond the first plane count).
bool letterBefore(const icu::UnicodeString& text, int32_t at) { return at > 0 && u_isalpha(text.char32At(at - 1)); }
bool letterAt(const icu::UnicodeString& text, int32_t at) { return at < text.length() && u_isalpha(text.char32At(at)); }

bool holdsWord(const icu::UnicodeString& text, const icu::UnicodeString& word) {
    for (int32_t at = text.indexOf(word); at >= 0; at = text.indexOf(word, at + 1))
        if (!letterBefore(text, at) && !letterAt(text, at + word.length())) return true;
    return false;
}

} // namespace

bool KeptCopyRank::isCopyMarkedName(std::string_view fileName) {
    const icu::UnicodeString stem = folded(sanitizeUtf8(stemOf(fileName)));
    if (endsWithBracketedNumber(stem)) return true;
    if (std::any_of(kCopyMarks.begin(), kCopyMarks.end(), [&](const char* mark) { return stem.indexOf(folded(mark)) >= 0; }))
        return true;
    return std::any_of(kCopyWords.begin(), kCopyWords.end(), [&](const char* word) { return holdsWord(stem, folded(word)); });
}

std::size_t KeptCopyRank::perceivedLength(std::string_view bytes) {
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80 && c != '\r'; }))
        return bytes.size();
    const std::string text = sanitizeUtf8(bytes);
    const icu::UnicodeString u = icu::UnicodeString::fromUTF8(text);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !it) return static_cast<std::size_t>(u.countChar32());
    it->setText(u);
    std::size_t count = 0;
    for (int32_t p = it->next(); p != icu::BreakIterator::DONE; p = it->next()) ++count;
    return count;
}

KeptCopyRank KeptCopyRank::of(std::string path, std::optional<WallTime> modified) {
    KeptCopyRank rank;
    const std::string_view text(path);
    const auto slash = text.rfind('/');
    rank.copyMarked = isCopyMarkedName(slash == std::string_view::npos ? text : text.substr(slash + 1));
    for (std::size_t at = 0; at < text.size();) {
        const auto end = std::min(text.find('/', at), text.size());
        if (end > at) ++rank.depth;
        at = end + 1;
    }
    rank.modified = modified.value_or(WallTime::max());
    rank.length = perceivedLength(text);
    rank.path = std::move(path);
    return rank;
}

bool operator<(const KeptCopyRank& a, const KeptCopyRank& b) {
    if (a.copyMarked != b.copyMarked) return !a.copyMarked;
    if (a.depth != b.depth) return a.depth < b.depth;
    if (a.modified != b.modified) return a.modified < b.modified;
    if (a.length != b.length) return a.length < b.length;
    return a.path < b.path;
}

} // namespace ovra
