#pragma once
#include "design/locale/OLocale.h"

namespace ovra::test {

// Shows the source (Simplified Chinese) texts for the guard's lifetime, whatever the
// machine's languages are.
struct SourceLanguage {
    SourceLanguage() { OLocale::setCurrent(OLang::zhHans); }
    ~SourceLanguage() { OLocale::setCurrent(OLang::system); }
};

} // namespace ovra::test
