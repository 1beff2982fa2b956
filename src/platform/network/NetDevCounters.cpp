#include "platform/network/NetDevCounters.h"

#include "common/Text.h"
#include "platform/kernel/SysFiles.h"

namespace ovra {

using namespace sysfiles;

std::optional<InterfaceCounterMap> parseNetDev(std::string_view text) {
    InterfaceCounterMap out;
    bool sawHeader = false;
    for (auto line : lines(text)) {
        // The two header rows carry the "|" column separators; counter rows never do.
        if (line.find('|') != std::string_view::npos) {
            sawHeader = true;
            continue;
        }
        const auto colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        const auto f = fields(line.substr(colon + 1));
        if (f.size() < 9) continue;
        const auto rx = parseUInt(f[0]);
        const auto tx = parseUInt(f[8]);
        if (!rx || !tx) continue;
        const auto name = trimAscii(line.substr(0, colon));
        if (!name.empty()) out[std::string(name)] = InterfaceCounters{*rx, *tx};
    }
    // Without the header this is not that file, even if some lines look right.
    if (!sawHeader) return std::nullopt;
    return out;
}

std::optional<InterfaceCounterMap> readNetDevCounters(const std::filesystem::path& root) {
    const auto text = readSmall(under(root, "/proc/net/dev"));
    if (!text) return std::nullopt;
    return parseNetDev(*text);
}

} // namespace ovra
