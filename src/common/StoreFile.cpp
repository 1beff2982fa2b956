/*
 * Reads a store's file within a size bound and cuts the text of such a file into records.
 * readStoreFile turns the outcome of stat and of the bounded read into a state, filling the text
 * only for State::read. splitStoreRecords walks its text once, tracking just strings and bracket
 * depth, and marks records over the bounds rather than dropping them. The records are views into
 * the text passed in, so that text must outlive them.
 */
#include "common/StoreFile.h"

#include "common/AtomicFile.h"
#include "common/Format.h"

#include <cerrno>
#include <sys/stat.h>

namespace ovra {

StoreFile readStoreFile(const std::filesystem::path& file, std::size_t maxBytes) {
    StoreFile out;
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) {
        // Only ENOENT means there is no store yet; another failure, such as a denied folder, must
        // not pass for a new store.
        out.state = errno == ENOENT ? StoreFile::State::missing : StoreFile::State::unreadable;
        return out;
    }
    out.size = static_cast<std::int64_t>(st.st_size);
    if (!S_ISREG(st.st_mode)) {
        out.state = StoreFile::State::unreadable;
        return out;
    }
    if (static_cast<std::uint64_t>(st.st_size) > maxBytes) {
        out.state = StoreFile::State::tooLarge;
        return out;
    }
    // readFile checks the size again on the open file: one that grew in between is not read.
    auto text = readFile(file, maxBytes);
    if (!text) {
        // The failed read does not say why, so the size is looked at again to tell a file that has
        // since outgrown the bound from one that cannot be read.
        out.state = ::stat(file.c_str(), &st) == 0 && static_cast<std::uint64_t>(st.st_size) > maxBytes
                        ? StoreFile::State::tooLarge
                        : StoreFile::State::unreadable;
        return out;
    }
    out.state = StoreFile::State::read;
    out.text = std::move(*text);
    return out;
}

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

} // namespace

std::optional<std::vector<StoreRecord>> splitStoreRecords(std::string_view text, const StoreBounds& bounds) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    auto skipSpace = [&] {
        while (i < n && isSpace(text[i])) ++i;
    };
    skipSpace();
    if (i >= n || text[i] != '[') return std::nullopt;
    ++i;
    std::vector<StoreRecord> out;
    skipSpace();
    // "[]" needs its own branch, since the loop below refuses an empty element. It gives an empty
    // vector, not nullopt.
    if (i < n && text[i] == ']') {
        ++i;
        skipSpace();
        if (i != n) return std::nullopt;
        return out;
    }
    for (;;) {
        skipSpace();
        const std::size_t begin = i;
        std::size_t depth = 0; // inside this record
        std::size_t deepest = 0;
        bool inString = false;
        for (; i < n; ++i) {
            const char c = text[i];
            if (inString) {
                // Skips the escaped character, so that \" does not end the string. After a final
                // backslash i passes n, which the i >= n test below catches.
                if (c == '\\')
                    ++i;
                else if (c == '"')
                    inString = false;
                continue;
            }
            if (c == '"') {
                inString = true;
            } else if (c == '[' || c == '{') {
                if (++depth > deepest) deepest = depth;
            } else if (c == ']' || c == '}') {
                if (depth == 0) break; // the end of the outer array
                --depth;
            } else if (c == ',' && depth == 0) {
                break;
            }
        }
        if (i >= n || inString || depth != 0) return std::nullopt;
        std::size_t end = i;
        while (end > begin && isSpace(text[end - 1])) --end;
        if (end == begin) return std::nullopt; // an empty element: "[1,,2]" or "[1,]"
        StoreRecord record{text.substr(begin, end - begin)};
        // Size is tested first, so a record over both bounds is tooLarge. The + 1 counts the outer
        // array: in [[1]] the record [1] has deepest 1 and counts as 2 levels.
        if (record.text.size() > bounds.recordBytes)
            record.refusal = StoreRecord::Refusal::tooLarge;
        else if (deepest + 1 > bounds.depth)
            record.refusal = StoreRecord::Refusal::tooDeep;
        out.push_back(record);
        if (text[i] == ',') {
            ++i;
            continue;
        }
        if (text[i] != ']') return std::nullopt;
        ++i;
        skipSpace();
        if (i != n) return std::nullopt;
        return out;
    }
}

std::string refusalText(StoreRecord::Refusal refusal, const StoreBounds& bounds) {
    switch (refusal) {
    case StoreRecord::Refusal::tooLarge:
        return "record larger than " + formatInt(static_cast<std::int64_t>(bounds.recordBytes)) + " bytes";
    case StoreRecord::Refusal::tooDeep:
        return "record nested deeper than " + formatInt(static_cast<std::int64_t>(bounds.depth)) + " levels";
    case StoreRecord::Refusal::none: break;
    }
    return {};
}

} // namespace ovra
