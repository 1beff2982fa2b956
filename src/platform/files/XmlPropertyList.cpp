/*
 * Turns the bytes of an XML property list into a PlistValue, or into nothing at the first thing
 * that does not fit. One reader object serves one parse: parse() steps to the plist element and
 * its first child, element() turns that child into a value and calls itself for the members of
 * arrays and dictionaries, and text() takes in the leaves. They all move the same stream cursor,
 * so each value must leave it at its own end tag for the next step to be right.
 */
#include "common/Dates.h"
#include "platform/files/PropertyListParsers.h"
#include "platform/kernel/SysFiles.h"

#include <QByteArray>
#include <QDateTime>
#include <QXmlStreamReader>

#include <cmath>

namespace ovra::plist_detail {

namespace {

class XmlReader {
public:
    // Neither the bytes nor the limits are copied, so both must outlive the reader. parseXml()
    // keeps to this by using it as a temporary within one call.
    XmlReader(std::string_view bytes, const PlistLimits& limits)
        : xml_(QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()))), limits_(limits) {
        xml_.setEntityExpansionLimit(0); // no entity may grow the document
    }

    std::optional<PlistValue> parse() {
        if (!nextElement() || xml_.name() != QLatin1String("plist")) return std::nullopt;
        if (!nextElement()) return std::nullopt;
        auto value = element(0);
        if (!value) return std::nullopt;
        // Nothing but the end of <plist> may follow.
        while (!xml_.atEnd()) {
            xml_.readNext();
            if (xml_.isStartElement() || (xml_.isCharacters() && !xml_.isWhitespace())) return std::nullopt;
        }
        // atEnd() is also true after an error, so leaving the loop does not yet prove that the
        // document was well formed.
        if (xml_.hasError()) return std::nullopt;
        return value;
    }

private:
    // Moves to the next start element; false at an end element, the end or an error.
    bool nextElement() {
        // Comments and white space are stepped over. Stray text gives false with the cursor still
        // on the characters, which lets callers tell it from a proper end tag.
        while (!xml_.atEnd()) {
            xml_.readNext();
            if (xml_.isStartElement()) return true;
            if (xml_.isEndElement()) return false;
            if (xml_.isCharacters() && !xml_.isWhitespace()) return false;
        }
        return false;
    }

    std::optional<std::string> text() {
        // A child element inside a leaf raises a reader error here, and so refuses the document.
        const QString t = xml_.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        if (xml_.hasError()) return std::nullopt;
        return t.toStdString();
    }

    // The current start element as a value; on return the reader is at its end element.
    std::optional<PlistValue> element(int depth) {
        // The top value has depth 0, so a maxDepth of 1 allows an array of strings but no array
        // within an array that has members. The object count runs over the whole document;
        // dictionary keys are not counted.
        if (depth > limits_.maxDepth || ++produced_ > limits_.maxObjects) return std::nullopt;
        const auto name = xml_.name();
        if (name == QLatin1String("string")) {
            auto t = text();
            return t ? std::optional<PlistValue>(PlistValue(std::move(*t))) : std::nullopt;
        }
        if (name == QLatin1String("integer")) {
            auto t = text();
            if (!t) return std::nullopt;
            const auto v = sysfiles::parseInt(*t);
            return v ? std::optional<PlistValue>(PlistValue(*v)) : std::nullopt;
        }
        if (name == QLatin1String("real")) {
            auto t = text();
            if (!t) return std::nullopt;
            bool ok = false;
            const double v = QString::fromStdString(*t).trimmed().toDouble(&ok); // C locale
            return ok ? std::optional<PlistValue>(PlistValue(v)) : std::nullopt;
        }
        if (name == QLatin1String("true") || name == QLatin1String("false")) {
            const bool v = name == QLatin1String("true");
            // Reading the text is also what moves the cursor to the end tag, for <true/> as well;
            // any content is refused.
            auto t = text();
            if (!t || !t->empty()) return std::nullopt;
            return PlistValue(v);
        }
        if (name == QLatin1String("date")) {
            auto t = text();
            if (!t) return std::nullopt;
            const auto when = QDateTime::fromString(QString::fromStdString(*t).trimmed(), Qt::ISODate);
            if (!when.isValid()) return std::nullopt;
            return PlistValue(PlistDate{unixToReferenceSeconds(when.toMSecsSinceEpoch() / 1000.0)});
        }
        if (name == QLatin1String("data")) {
            auto t = text();
            if (!t) return std::nullopt;
            // Encoded data is usually wrapped and indented, and the strict decoding below would
            // stop at the first blank, so white space goes first.
            QByteArray compact;
            for (char c : *t)
                if (c != ' ' && c != '\n' && c != '\r' && c != '\t') compact.append(c);
            auto decoded = QByteArray::fromBase64Encoding(compact, QByteArray::AbortOnBase64DecodingErrors);
            if (!decoded) return std::nullopt;
            return PlistValue(PlistData{(*decoded).toStdString()});
        }
        if (name == QLatin1String("array")) {
            PlistArray items;
            while (nextElement()) {
                auto v = element(depth + 1);
                if (!v) return std::nullopt;
                items.push_back(std::move(*v));
            }
            // nextElement() is also false on stray text and at a cut-off end, so only an end tag
            // closes the array. It is the array's own, since element() has consumed those of the
            // members.
            if (xml_.hasError() || !xml_.isEndElement()) return std::nullopt;
            return PlistValue(std::move(items));
        }
        if (name == QLatin1String("dict")) {
            PlistDictionary dict;
            while (nextElement()) {
                if (xml_.name() != QLatin1String("key")) return std::nullopt;
                auto key = text();
                // A key without a value fails here, because the next thing met is the end tag of
                // the dictionary.
                if (!key || !nextElement()) return std::nullopt;
                auto v = element(depth + 1);
                if (!v) return std::nullopt;
                dict.emplace_back(std::move(*key), std::move(*v));
            }
            if (xml_.hasError() || !xml_.isEndElement()) return std::nullopt;
            return PlistValue(std::move(dict));
        }
        return std::nullopt;
    }

    QXmlStreamReader xml_;
    const PlistLimits& limits_;
    std::size_t produced_ = 0;
};

} // namespace

std::optional<PlistValue> parseXml(std::string_view bytes, const PlistLimits& limits) { return XmlReader(bytes, limits).parse(); }

} // namespace ovra::plist_detail
