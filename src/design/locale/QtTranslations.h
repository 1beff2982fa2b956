#pragma once
// Qt's own texts (the file chooser, standard dialog buttons, edit menus) follow the interface
// language: Qt's translation catalogue for the language is installed on the application.
#include "design/locale/OLang.h"

#include <QString>

namespace ovra {

class QtTranslations {
public:
    QtTranslations() = delete;

    // The suffix of Qt's catalogue for `lang` ("zh_CN" for qtbase_zh_CN.qm); empty for
    // `system` and for the languages whose texts Qt is written in.
    static QString catalogueSuffix(OLang lang);
    // Replaces the catalogue installed before with the one of `lang` from `folder` (Qt's
    // translations folder when empty). Without an application object, or with no catalogue
    // for the language, Qt's source texts remain. GUI thread only. True when one is installed.
    static bool apply(OLang lang, const QString& folder = {});
};

} // namespace ovra
