/*
 * Looks texts up in a table obtained through an installed function pointer, and uses the key
 * itself while no source is installed or the table has no entry.
 */
#include "design/core/OLoc.h"

#include "design/core/StringsTable.h"

#include <atomic>

namespace ovra {

namespace {

std::atomic<StringsTableSource> tableSource{nullptr};

} // namespace

void setStringsTableSource(StringsTableSource source) { tableSource.store(source, std::memory_order_release); }

std::shared_ptr<const StringsTable> activeStringsTable() {
    const StringsTableSource source = tableSource.load(std::memory_order_acquire);
    return source ? source() : nullptr;
}

std::string oLoc(std::string_view key) {
    // `table` shares ownership, so the text pointer stays valid until the copy is made, even if
    // the source switches tables meanwhile.
    if (auto table = activeStringsTable())
        if (const std::string* text = table->text(key)) return *text;
    return std::string(key);
}

std::string oLocF(std::string_view key, const std::vector<FormatArg>& args) {
    if (auto table = activeStringsTable())
        if (const std::string* format = table->format(key)) return cformat(*format, args);
    return cformat(key, args);
}

} // namespace ovra
