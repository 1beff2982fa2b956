#pragma once
// The text lookups of Localization.h that need no Qt, for services and scanners that want to
// stay free of it: the same functions, declared without the Qt forms and the argument packs.
//
//   oLoc("加载中")
//   oLocF("已释放 %@ · 清理 %d 项", {sizeText, count})
//
// Lookups read the table of the interface language, which the language settings (OLocale)
// choose. A program that does not contain them (a command-line tool of the scanners alone)
// shows the source texts and loads no Qt for its lookups.
#include "common/Format.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ovra {

class StringsTable;

// The translation of `key`, or `key` itself when the current table has none.
std::string oLoc(std::string_view key);
// C-locale formatting of the translation of `key` (or of `key` itself: see Localization.h).
std::string oLocF(std::string_view key, const std::vector<FormatArg>& args);

// Where lookups find the interface language's table (null: the source texts). The language
// settings install theirs when the program contains them; until then lookups show the keys.
using StringsTableSource = std::shared_ptr<const StringsTable> (*)();
void setStringsTableSource(StringsTableSource source);
std::shared_ptr<const StringsTable> activeStringsTable();

} // namespace ovra
