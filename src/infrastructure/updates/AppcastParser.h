#pragma once
// Reads an appcast (RSS with one "item" per published version) and picks the newest entry.
// Element and attribute names are compared exactly as written, prefix included.
#include "infrastructure/updates/UpdateInfo.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ovra {

class AppcastParser {
public:
    // One parser reads one document.
    std::optional<UpdateInfo> parse(std::string_view bytes);

private:
    struct Entry {
        std::string version, url, notes;
    };
    void startElement(const std::string& name, const std::vector<std::pair<std::string, std::string>>& attributes);
    void endElement(const std::string& name);

    std::vector<Entry> items_;
    std::optional<Entry> cur_;
    std::string text_;
};

} // namespace ovra
