#include "infrastructure/scanning/KeptCopyRank.h"

#include "common/Text.h"

#include <QString>

#include <algorithm>
#include <array>
#include <memory>
#include <unicode/brkiter.h>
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

bool endsWithBracketedNumber(const QString& stem) {
    const QString text = stem.trimmed();
    if (text.size() < 3 || (text.back() != u')' && text.back() != u'）')) return false;
    qsizetype i = text.size() - 2;
    const qsizetype lastDigit = i;
    while (i >= 0 && text[i].isDigit()) --i;
    return i < lastDigit && i >= 0 && (text[i] == u'(' || text[i] == u'（');
}

bool holdsWord(const QString& text, const QString& word) {
    for (qsizetype at = text.indexOf(word); at >= 0; at = text.indexOf(word, at + 1)) {
        const qsizetype end = at + word.size();
        const bool before = at == 0 || !text[at - 1].isLetter();
        const bool after = end == text.size() || !text[end].isLetter();
        if (before && after) return true;
    }
    return false;
}

} // namespace

bool KeptCopyRank::isCopyMarkedName(std::string_view fileName) {
    const QString stem = QString::fromStdString(sanitizeUtf8(stemOf(fileName))).toCaseFolded();
    if (endsWithBracketedNumber(stem)) return true;
    if (std::any_of(kCopyMarks.begin(), kCopyMarks.end(),
                    [&](const char* mark) { return stem.contains(QString::fromUtf8(mark)); }))
        return true;
    return std::any_of(kCopyWords.begin(), kCopyWords.end(),
                       [&](const char* word) { return holdsWord(stem, QString::fromUtf8(word).toCaseFolded()); });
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
