#pragma once
// Cumulative byte counters of every network interface, from /proc/net/dev: the one row type
// and the one parser of that file.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace ovra {

// Received and sent bytes of one interface since it came up.
struct InterfaceCounters {
    std::uint64_t received = 0;
    std::uint64_t sent = 0;
};

// By interface name.
using InterfaceCounterMap = std::map<std::string, InterfaceCounters>;

// Parses the text of /proc/net/dev. Lines that do not carry a name and at least the nine
// leading counters are skipped. Absent when the text has no header (not that file).
std::optional<InterfaceCounterMap> parseNetDev(std::string_view text);

// Reads <root>/proc/net/dev; absent when it cannot be read. Any thread.
std::optional<InterfaceCounterMap> readNetDevCounters(const std::filesystem::path& root = "/");

} // namespace ovra
