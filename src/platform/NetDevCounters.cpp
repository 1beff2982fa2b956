/*
 * Turns the kernel's net/dev table into received and sent byte totals keyed by interface name.
 * Reading and parsing are separate, so the parser also works on text from elsewhere. A malformed
 * row is skipped without spoiling the others; only an unreadable file or text that is not such a
 * table gives nothing.
 */
#include "platform/NetDevCounters.h"

#include "common/AtomicFile.h"

#include <charconv>
#include <vector>

namespace ovra {

namespace {

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

std::vector<std::string_view> fields(std::string_view s) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
        size_t j = i;
        while (j < s.size() && s[j] != ' ' && s[j] != '\t') ++j;
        if (j > i) out.push_back(s.substr(i, j - i));
        i = j;
    }
    return out;
}

// The whole text must be digits: a sign, a trailing character or a value beyond 64 bits gives
// nothing.
std::optional<std::uint64_t> toU64(std::string_view s) {
    std::uint64_t v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
    return v;
}

} // namespace

std::optional<InterfaceCounterMap> parseNetDev(std::string_view text) {
    // The table's header lines hold bars, so text without one is refused. A table with headers
    // alone gives an empty map instead.
    if (text.find('|') == std::string_view::npos) return std::nullopt;
    InterfaceCounterMap out;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos || line.find('|') != std::string_view::npos) continue;
        const std::string_view name = trim(line.substr(0, colon));
        if (name.empty()) continue;
        // receive: bytes packets errs drop fifo frame compressed multicast; transmit: bytes ...
        const auto f = fields(line.substr(colon + 1));
        // Eight receive columns come before the transmit ones, so sent bytes sit at index 8 and
        // nine fields are needed. "eth0:100 1 0 0 0 0 0 0 200 2" gives 100 received and 200 sent;
        // cutting at the colon first copes with a missing blank after it.
        if (f.size() < 9) continue;
        const auto rx = toU64(f[0]);
        const auto tx = toU64(f[8]);
        if (!rx || !tx) continue;
        out[std::string(name)] = InterfaceCounters{*rx, *tx};
    }
    return out;
}

std::optional<InterfaceCounterMap> readNetDevCounters(const std::filesystem::path& procRoot) {
    const auto text = readFile(procRoot / "net/dev");
    if (!text) return std::nullopt;
    return parseNetDev(*text);
}

} // namespace ovra
