// Parsing a strings table from its JSON file: the one part of the table that needs Qt.
#include "design/locale/StringsTable.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace ovra {

// Turns the file's bytes into pairs of key and text, then builds the table, whose constructor
// compares the placeholders.
Expected<std::shared_ptr<const StringsTable>> StringsTable::fromJson(const QByteArray& json, std::string language) {
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    // A parse failure leaves a null document, which is no object either, so both cases end here.
    // `[1]` parses without an error and gets the fixed message.
    if (!doc.isObject())
        return DomainError{parseError.error != QJsonParseError::NoError ? parseError.errorString().toStdString()
                                                                        : std::string("not a JSON object")};
    const QJsonObject object = doc.object();
    std::vector<std::pair<std::string, std::string>> entries;
    entries.reserve(static_cast<std::size_t>(object.size()));
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!it.value().isString()) continue;
        std::string text = it.value().toString().toStdString();
        // A skipped entry makes the lookup return null, whereas an empty one would count as a
        // translation.
        if (text.empty()) continue;
        entries.emplace_back(it.key().toStdString(), std::move(text));
    }
    return std::shared_ptr<const StringsTable>(std::make_shared<const StringsTable>(std::move(language), entries));
}

} // namespace ovra
