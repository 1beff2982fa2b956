/*
 * Streams an XML feed through Qt's reader and reduces it to the newest item's version, download
 * address and notes link. In parse(), start tags open an entry or read the enclosure's attributes,
 * character data gathers in text_, and end tags store that text or move the finished entry into
 * items_. The best entry is picked after the whole document has been read. Parsing state lives in
 * members that parse() does not reset, so each document needs a new parser.
 */
#include "infrastructure/updates/AppcastParser.h"

#include "infrastructure/updates/FeedLocation.h"
#include "infrastructure/updates/UpdateChecker.h"

#include <QXmlStreamReader>

#include <utility>

namespace ovra {
namespace {

std::string trimmed(const std::string& s) { return QString::fromStdString(s).trimmed().toStdString(); }

const std::string* attribute(const std::vector<std::pair<std::string, std::string>>& attributes, std::string_view name) {
    for (const auto& [key, value] : attributes)
        if (key == name) return &value;
    return nullptr;
}

} // namespace

void AppcastParser::startElement(const std::string& name, const std::vector<std::pair<std::string, std::string>>& attributes) {
    text_.clear();
    if (name == "item") {
        cur_ = Entry{};
    } else if (name == "enclosure" && !attributes.empty()) {
        if (const auto* url = attribute(attributes, "url"); url && cur_) cur_->url = *url;
        // The sparkle:shortVersionString element wins over these attributes in either order:
        // placed before the enclosure it has already filled the version, placed after it
        // endElement() overwrites what was set here.
        if (cur_ && cur_->version.empty()) {
            if (const auto* v = attribute(attributes, "sparkle:shortVersionString"))
                cur_->version = *v;
            else if (const auto* v2 = attribute(attributes, "sparkle:version"))
                cur_->version = *v2;
        }
    }
}

void AppcastParser::endElement(const std::string& name) {
    // An end tag takes the text before it: text is looked at once, not again by every
    // enclosing element (a deeply nested feed would otherwise cost depth times size).
    const std::string raw = std::exchange(text_, {});
    const auto text = [&] {
        textBytesExamined_ += raw.size();
        return trimmed(raw);
    };
    if (name == "sparkle:shortVersionString") {
        if (const auto t = text(); !t.empty() && cur_) cur_->version = t;
    } else if (name == "sparkle:releaseNotesLink" || name == "link") {
        // The first of the two tags that has text wins, so a link placed before the release notes
        // is the one kept.
        if (cur_ && cur_->notes.empty()) cur_->notes = text();
    } else if (name == "item") {
        if (cur_) {
            items_.push_back(std::move(*cur_));
            cur_.reset();
        }
    }
}

std::optional<UpdateInfo> AppcastParser::parse(std::string_view bytes) {
    QXmlStreamReader xml(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
    // With namespace processing off, names keep their prefix as written, which the comparisons
    // with "sparkle:..." rely on, and an undeclared prefix is no error.
    xml.setNamespaceProcessing(false);
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement: {
            std::vector<std::pair<std::string, std::string>> attributes;
            for (const auto& a : xml.attributes())
                attributes.emplace_back(a.qualifiedName().toString().toStdString(), a.value().toString().toStdString());
            startElement(xml.qualifiedName().toString().toStdString(), attributes);
            break;
        }
        case QXmlStreamReader::Characters:
            if (!xml.isCDATA()) text_ += xml.text().toString().toStdString();
            break;
        case QXmlStreamReader::EndElement: endElement(xml.qualifiedName().toString().toStdString()); break;
        default: break;
        }
    }
    // An error anywhere rejects the whole document, including items already read; a feed cut off
    // in the middle ends here too.
    if (xml.hasError()) return std::nullopt;
    if (items_.empty()) return std::nullopt;

    const Entry* best = &items_.front();
    // Only a newer version replaces `best`, so among equal versions the first in the feed stays.
    for (const auto& entry : items_)
        if (UpdateChecker::isVersionNewerThan(entry.version, best->version)) best = &entry;
    // Only the chosen item is tested. If its address is not accepted or its version is empty, the
    // result is nothing; no older item is tried.
    const auto download = acceptedLocation(best->url);
    if (!download || best->version.empty()) return std::nullopt;
    return UpdateInfo{best->version, *download, acceptedLocation(best->notes)};
}

} // namespace ovra
