#pragma once
// One language's strings table: the Simplified Chinese source text (the key) mapped to its
// translation. Immutable once built, so any number of threads may read it. Reading one needs
// no Qt (OLoc.h's lookups); parsing one from JSON does (StringsTableJson.cpp).
#include "common/Expected.h"

#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class QByteArray;

namespace ovra {

class StringsTable {
public:
    // Reads a JSON object of key -> translation. Entries that are not strings, or empty
    // translations, are skipped. Fails when the bytes are not a JSON object; never null.
    static Expected<std::shared_ptr<const StringsTable>> fromJson(const QByteArray& json, std::string language);

    StringsTable(std::string language, const std::vector<std::pair<std::string, std::string>>& entries);

    const std::string& language() const { return language_; }
    std::size_t size() const { return entries_.size(); }

    // The translation of `key`, or null when the table has none.
    const std::string* text(std::string_view key) const;
    // The translation of a format key, only when it has the same placeholders as the key;
    // a translation with other placeholders is ignored (and logged once).
    const std::string* format(std::string_view key) const;

private:
    struct Entry {
        Entry(std::string t, bool same) : text(std::move(t)), samePlaceholders(same) {}
        std::string text;
        bool samePlaceholders;
        mutable std::atomic<bool> reported{false};
    };
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
    };

    std::string language_;
    std::unordered_map<std::string, Entry, Hash, std::equal_to<>> entries_;
};

} // namespace ovra
