/*
 * Looks a key up in the active strings table and falls back to the key itself, both when there is
 * no table and when the table has no entry.
 */
#include "design/core/Localization.h"

#include "design/core/OLocale.h"

namespace ovra {

std::string oLoc(std::string_view key) {
    if (auto table = OLocale::activeBundle())
        if (const std::string* text = table->text(key)) return *text;
    return std::string(key);
}

QString oLoc(const QString& key) {
    const std::string k = key.toStdString();
    if (auto table = OLocale::activeBundle())
        if (const std::string* text = table->text(k)) return QString::fromStdString(*text);
    return key;
}

std::string oLocF(std::string_view key, const std::vector<FormatArg>& args) {
    if (auto table = OLocale::activeBundle())
        if (const std::string* format = table->format(key)) return cformat(*format, args);
    return cformat(key, args);
}

QString oLocF(const QString& key, const std::vector<FormatArg>& args) {
    // The temporary std::string lives until the end of the whole expression, so the view into it
    // stays valid during the call.
    return QString::fromStdString(oLocF(std::string_view(key.toStdString()), args));
}

} // namespace ovra
