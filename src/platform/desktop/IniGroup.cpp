/*
 * Collects one group's keys in a single pass over the lines, with a flag telling whether the
 * current line lies in that group. A group that is there but holds no keys gives an empty map, not
 * nothing.
 */
#include "platform/desktop/IniGroup.h"

#include "common/Text.h"

namespace ovra {

std::optional<std::map<std::string, std::string>> iniGroup(std::string_view text, std::string_view group) {
    std::map<std::string, std::string> keys;
    bool inGroup = false, sawGroup = false;
    while (!text.empty()) {
        const std::size_t nl = text.find('\n');
        const std::string_view line = trimAscii(text.substr(0, nl));
        // Without the npos case, npos + 1 would wrap to 0 and the last line would repeat forever.
        text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
        if (line.empty() || line.front() == '#' || line.front() == ';') continue;
        if (line.front() == '[') {
            inGroup = line.size() == group.size() + 2 && line.back() == ']' && line.substr(1, group.size()) == group;
            sawGroup = sawGroup || inGroup;
            continue;
        }
        if (!inGroup) continue;
        // Only the first '=' splits: "Exec=env A=b" gives the value "env A=b".
        const auto eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        keys.emplace(std::string(trimAscii(line.substr(0, eq))), std::string(trimAscii(line.substr(eq + 1))));
    }
    if (!sawGroup) return std::nullopt;
    return keys;
}

} // namespace ovra
