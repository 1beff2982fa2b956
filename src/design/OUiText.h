#pragma once

#include <QString>

#if __has_include("design/core/Localization.h")
#include "design/core/Localization.h"
#define OVRA_HAS_OLOC 1
#endif

namespace ovra {

// A component's own fixed text, looked up in the current interface language.
inline QString oUiText(const char* sourceText) {
#ifdef OVRA_HAS_OLOC
    return oLoc(QString::fromUtf8(sourceText));
#else
    return QString::fromUtf8(sourceText);
#endif
}

}  // namespace ovra
