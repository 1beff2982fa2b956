/*
 * Serves QString callers through UTF-8: oLoc reads the active table itself, while oLocF goes
 * through the std::string form and so shares its plural choice.
 */
#include "design/locale/Localization.h"

#include "design/locale/OLocale.h"

namespace ovra {

QString oLoc(const QString& key) {
    const std::string k = key.toStdString();
    if (auto table = OLocale::activeBundle())
        if (const std::string* text = table->text(k)) return QString::fromStdString(*text);
    return key;
}

QString oLocF(const QString& key, const std::vector<FormatArg>& args) {
    return QString::fromStdString(oLocF(std::string_view(key.toStdString()), args));
}

} // namespace ovra
