#pragma once
// The interface language as the POSIX locale name other programs key their texts by (desktop
// entries' "Name[zh_CN]"), so that their names read in the language the app's own texts do.
#include "design/locale/OLang.h"

#include <QStringList>

#include <string>

namespace ovra {

// For a chosen language its usual name ("zh_CN", "zh_TW", "pt_BR", "de"); when the app follows
// the system, the user's first preferred tag of the language in effect ("zh-Hant-HK" ->
// "zh_HK", "de_AT.UTF-8" -> "de_AT"), as its region's names are the closest.
std::string desktopEntryLocale(OLang chosen, OLang effective, const QStringList& preferredTags);
// The same for the interface language now.
std::string desktopEntryLocale();

} // namespace ovra
