/*
 * Reads a whole configuration file into memory and splits it into a sorted map of trimmed keys and
 * values.
 */
#include "common/KeyValueFile.h"

#include "common/AtomicFile.h"
#include "common/Text.h"

#include <algorithm>
#include <string_view>

namespace ovra {

std::optional<std::map<std::string, std::string>> readKeyValueFile(const std::filesystem::path& file, std::size_t maxBytes) {
    const auto text = readFile(file, maxBytes);
    if (!text) return std::nullopt;
    std::map<std::string, std::string> pairs;
    std::size_t pos = 0;
    while (pos < text->size()) {
        // Without a final newline, find gives npos and min turns it into the text's end, so the
        // last line still counts.
        const std::size_t end = std::min(text->find('\n', pos), text->size());
        const std::string_view line = trimAscii(std::string_view(*text).substr(pos, end - pos));
        pos = end + 1;
        if (line.empty() || line.front() == '#') continue;
        const auto eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        // Only the first '=' splits: "a = b=c" gives key "a" and value "b=c".
        pairs[std::string(trimAscii(line.substr(0, eq)))] = std::string(trimAscii(line.substr(eq + 1)));
    }
    return pairs;
}

} // namespace ovra
