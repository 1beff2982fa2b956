/*
 * Chooses the property list parser by content and offers lookups on the result. The file readers
 * build on each other and end in parsePropertyList, so the same limits reach the read and the
 * parser.
 */
#include "platform/files/PropertyList.h"

#include "common/AtomicFile.h"
#include "platform/files/PropertyListParsers.h"

namespace ovra {

const PlistValue* PlistValue::find(std::string_view key) const {
    const auto* dict = dictionary();
    if (!dict) return nullptr;
    // Searching from the back makes the last of several equal keys win.
    for (auto it = dict->rbegin(); it != dict->rend(); ++it)
        if (it->first == key) return &it->second;
    return nullptr;
}

std::optional<PlistValue> parsePropertyList(std::string_view bytes, const PlistLimits& limits) {
    if (bytes.size() > limits.maxBytes) return std::nullopt;
    // Input shorter than six bytes merely yields a shorter piece here and goes to the XML parser.
    if (bytes.substr(0, 6) == "bplist") return plist_detail::parseBinary(bytes, limits);
    return plist_detail::parseXml(bytes, limits);
}

std::optional<PlistValue> readPropertyList(const std::filesystem::path& file, const PlistLimits& limits) {
    const auto bytes = readFile(file, limits.maxBytes);
    if (!bytes) return std::nullopt;
    return parsePropertyList(*bytes, limits);
}

std::optional<PlistValue> readPropertyListDictionary(const std::filesystem::path& file, const PlistLimits& limits) {
    auto value = readPropertyList(file, limits);
    if (!value || !value->dictionary()) return std::nullopt;
    return value;
}

} // namespace ovra
