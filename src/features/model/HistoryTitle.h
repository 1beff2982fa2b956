#pragma once
// The module text of a cleaning-history record in the interface language. A record keeps the
// title in the language of the day it was written ("卸载 · Inkpad", "System Junk"): a title that
// is some language's form of a module's title, of "文件粉碎" or of the uninstaller's "卸载 · %@"
// is shown in the current language; any other text as it stands.
#include <string>
#include <string_view>

namespace ovra {

class StringsBundle;

std::string historyTitle(std::string_view module, const StringsBundle& bundle);

} // namespace ovra
