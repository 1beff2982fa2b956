#pragma once
// Reads an appcast (RSS with one "item" per published version) and picks the newest entry.
// Element and attribute names are compared exactly as written, prefix included.
#include "infrastructure/updates/UpdateInfo.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ovra {

class AppcastParser {
public:
    // One parser reads one document.
    std::optional<UpdateInfo> parse(std::string_view bytes);
    // Bytes of element text looked at so far: at most the document's size, however deep its
    // elements nest.
    std::size_t textBytesExamined() const { return textBytesExamined_; }

private:
    struct Entry {
        std::string version, url, notes;
    };
    void startElement(const std::string& name, const std::vector<std::pair<std::string, std::string>>& attributes);
    void endElement(const std::string& name);

    std::vector<Entry> items_;
    std::optional<Entry> cur_;
    std::string text_; // the text since the last start or end tag
    std::size_t textBytesExamined_ = 0;
};

} // namespace ovra
