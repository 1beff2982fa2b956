/*
 * Finds a text in the table that the installed source returns, and falls back to the key.
 * Formatted texts try the plural form for their count first, then the plain entry, then the key as
 * its own format.
 */
#include "design/locale/OLoc.h"

#include "design/locale/PluralRules.h"
#include "design/locale/StringsTable.h"

#include <atomic>

namespace ovra {

namespace {

// Initialised at compile time, so a source installed by another file's static initialiser is not
// overwritten later.
std::atomic<StringsTableSource> tableSource{nullptr};

} // namespace

void setStringsTableSource(StringsTableSource source) { tableSource.store(source, std::memory_order_release); }

std::shared_ptr<const StringsTable> activeStringsTable() {
    const StringsTableSource source = tableSource.load(std::memory_order_acquire);
    return source ? source() : nullptr;
}

std::string oLoc(std::string_view key) {
    if (auto table = activeStringsTable())
        if (const std::string* text = table->text(key)) return *text;
    return std::string(key);
}

namespace {

// The form of `key` for the first count among the arguments, when the table has one for its
// plural category.
const std::string* pluralForm(const StringsTable& table, std::string_view key, const std::vector<FormatArg>& args) {
    for (const auto& arg : args) {
        // Only the first integer argument decides; strings and other kinds are skipped. With the
        // arguments "a", 1, 5 the form is chosen for 1.
        if (!std::holds_alternative<std::int64_t>(arg.value())) continue;
        const std::string_view suffix = pluralKeySuffix(pluralCategory(table.language(), arg.integer()));
        // No suffix for this category means that the plain entry is the right form; later integers
        // are not tried.
        if (suffix.empty()) return nullptr;
        std::string pluralKey(key);
        pluralKey += suffix;
        return table.format(pluralKey);
    }
    return nullptr;
}

} // namespace

std::string oLocF(std::string_view key, const std::vector<FormatArg>& args) {
    if (auto table = activeStringsTable()) {
        if (const std::string* form = pluralForm(*table, key, args)) return cformat(*form, args);
        if (const std::string* format = table->format(key)) return cformat(*format, args);
    }
    return cformat(key, args);
}

} // namespace ovra
