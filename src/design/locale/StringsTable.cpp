/*
 * Holds translations by source text and settles at construction whether each one can stand in for
 * its key as a format; text() skips that check, format() relies on it.
 */
#include "design/locale/StringsTable.h"

#include "common/Format.h"
#include "common/OvraLog.h"

namespace ovra {

StringsTable::StringsTable(std::string language, const std::vector<std::pair<std::string, std::string>>& entries)
    : language_(std::move(language)) {
    entries_.reserve(entries.size());
    for (const auto& [key, text] : entries) {
        const bool same = formatPlaceholders(key) == formatPlaceholders(text);
        // For a repeated key the first entry wins. The entry is built in place because its atomic
        // flag cannot be copied or moved.
        entries_.try_emplace(key, text, same);
    }
}

const std::string* StringsTable::text(std::string_view key) const {
    auto it = entries_.find(key);
    return it == entries_.end() ? nullptr : &it->second.text;
}

const std::string* StringsTable::format(std::string_view key) const {
    auto it = entries_.find(key);
    if (it == entries_.end()) return nullptr;
    const Entry& entry = it->second;
    if (entry.samePlaceholders) return &entry.text;
    // `exchange` lets just one of several threads see false, so an entry is logged once.
    if (!entry.reported.exchange(true))
        OvraLog::app().error("译文的占位符与原文不符，已忽略 [%{public}s]: %{public}s", {language_, std::string(key)});
    return nullptr;
}

} // namespace ovra
