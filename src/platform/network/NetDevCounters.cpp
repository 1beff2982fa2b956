#include "platform/network/NetDevCounters.h"

#include "common/AtomicFile.h"
#include "platform/kernel/ProcFs.h"

namespace ovra {

std::optional<InterfaceCounterMap> parseNetDev(std::string_view text) {
    // Without the header's "|" separators this is not that file, even if some lines look right.
    if (text.find('|') == std::string_view::npos) return std::nullopt;
    const auto rows = ProcFs::parseNetDev(text);
    if (!rows) return std::nullopt;
    InterfaceCounterMap out;
    for (const auto& row : *rows)
        if (!row.name.empty()) out[row.name] = InterfaceCounters{row.received, row.sent};
    return out;
}

std::optional<InterfaceCounterMap> readNetDevCounters(const std::filesystem::path& procRoot) {
    const auto text = readFile(procRoot / "net/dev");
    if (!text) return std::nullopt;
    return parseNetDev(*text);
}

} // namespace ovra
