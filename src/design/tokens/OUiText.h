#pragma once

#include "design/locale/Localization.h"

#include <QString>

namespace ovra {

// A component's own fixed text, looked up in the current interface language.
inline QString oUiText(const char* sourceText) { return oLoc(QString::fromUtf8(sourceText)); }

} // namespace ovra
