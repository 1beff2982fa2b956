/*
 * Turns small kernel text files into strings, numbers and lists, reporting failure as an empty
 * optional or an empty list. The integer readers go through readLine, which loads the file with
 * readSmall and cuts it with firstLineOf, and then hand the line to a parser that accepts it only
 * if it is a number to its last character. The views that fields and lines return point into the
 * caller's text, so that text must outlive them.
 */
#include "platform/kernel/SysFiles.h"

#include "common/OwnedFd.h"
#include "common/Text.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace ovra::sysfiles {

namespace {
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
} // namespace

std::optional<std::string> readSmall(const std::filesystem::path& path, std::size_t cap) {
    const OwnedFd f(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!f) return std::nullopt;
    std::string out;
    char buf[8192];
    for (;;) {
        const ssize_t n = ::read(f.get(), buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (n == 0) break;
        out.append(buf, static_cast<std::size_t>(n));
        // Checked after appending, so a file of exactly `cap` bytes still passes. A longer one is
        // refused whole, because a cut text could end in the middle of a number and still parse.
        if (out.size() > cap) return std::nullopt;
    }
    return out;
}

std::string_view firstLineOf(std::string_view text) {
    if (auto nl = text.find('\n'); nl != std::string_view::npos) text = text.substr(0, nl);
    return trimAscii(text);
}

std::optional<std::int64_t> firstIntOf(std::optional<std::string_view> text) {
    return text ? parseInt(firstLineOf(*text)) : std::nullopt;
}

std::optional<std::string> readLine(const std::filesystem::path& path) {
    auto text = readSmall(path, smallFileCap);
    if (!text) return std::nullopt;
    // Copied into a string because the view points into `text`, which ends with this function.
    return std::string(firstLineOf(*text));
}

std::optional<std::int64_t> readInt(const std::filesystem::path& path) {
    auto line = readLine(path);
    return line ? parseInt(*line) : std::nullopt;
}

std::optional<std::uint64_t> readUInt(const std::filesystem::path& path) {
    auto line = readLine(path);
    return line ? parseUInt(*line) : std::nullopt;
}

std::optional<std::int64_t> parseInt(std::string_view text) {
    text = trimAscii(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    std::int64_t v = 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // from_chars stops at the first character that does not fit, so "12kB" leaves p two short of
    // the end and is refused. A value outside 64 bits sets ec.
    if (ec != std::errc() || p != text.data() + text.size() || text.empty()) return std::nullopt;
    return v;
}

// A sign is not accepted here: from_chars reads no '-' into an unsigned type, so "-1" gives none
// instead of wrapping to a huge value.
std::optional<std::uint64_t> parseUInt(std::string_view text) {
    text = trimAscii(text);
    std::uint64_t v = 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || p != text.data() + text.size() || text.empty()) return std::nullopt;
    return v;
}

std::optional<double> parseDouble(std::string_view text) {
    text = trimAscii(text);
    double v = 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || p != text.data() + text.size() || text.empty()) return std::nullopt;
    return v;
}

std::vector<std::string_view> fields(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && isSpace(line[i])) ++i;
        const std::size_t start = i;
        while (i < line.size() && !isSpace(line[i])) ++i;
        // Trailing white space leaves an empty last run, which must not become a field.
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

std::vector<std::string_view> lines(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t nl = text.find('\n', start);
        if (nl == std::string_view::npos) nl = text.size();
        out.push_back(text.substr(start, nl - start));
        // Steps over the newline, so "a\nb\n" gives two lines with no empty one at the end, while
        // an empty line in the middle is kept.
        start = nl + 1;
    }
    return out;
}

namespace {
// Compares names with embedded numbers by value, so "cpu10" sorts after "cpu9".
bool naturalLess(const std::string& a, const std::string& b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const bool da = a[i] >= '0' && a[i] <= '9';
        const bool db = b[j] >= '0' && b[j] <= '9';
        if (da && db) {
            std::size_t ei = i, ej = j;
            while (ei < a.size() && a[ei] >= '0' && a[ei] <= '9') ++ei;
            while (ej < b.size() && b[ej] >= '0' && b[ej] <= '9') ++ej;
            const auto na = std::string_view(a).substr(i, ei - i);
            const auto nb = std::string_view(b).substr(j, ej - j);
            // Without leading zeros the longer run of digits is the larger number, and runs of
            // equal length compare as text. Nothing is converted, so a run of any length cannot
            // overflow. A run of zeros only becomes empty, the smallest value.
            const auto ta = na.substr(std::min(na.find_first_not_of('0'), na.size()));
            const auto tb = nb.substr(std::min(nb.find_first_not_of('0'), nb.size()));
            if (ta.size() != tb.size()) return ta.size() < tb.size();
            if (ta != tb) return ta < tb;
            // Equal values may differ in length ("07" and "7"), so each side moves past its own
            // run.
            i = ei;
            j = ej;
            continue;
        }
        if (a[i] != b[j]) return a[i] < b[j];
        ++i;
        ++j;
    }
    // One name is used up here, and the one with nothing left sorts first: "cpu" before "cpu0".
    // Names such as "a07" and "a7" count as equal, and the stable sort leaves them in directory
    // order.
    return a.size() - i < b.size() - j;
}
} // namespace

std::vector<std::string> listNames(const std::filesystem::path& folder) {
    std::vector<std::string> out;
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    if (ec) return out;
    // The error_code form of increment does not throw on a read error; names gathered before it
    // are still returned.
    for (const auto end = std::filesystem::directory_iterator(); it != end; it.increment(ec)) {
        if (ec) break;
        out.push_back(it->path().filename().string());
    }
    std::stable_sort(out.begin(), out.end(), naturalLess);
    return out;
}

// Handles each comma-separated part by itself: "0-3,8" gives 0, 1, 2, 3 and then 8. A part that
// does not parse, or a range running backwards, is skipped while the others are kept. Numbers stay
// in the order written, neither sorted nor freed of duplicates.
std::vector<int> parseCpuList(std::string_view text) {
    std::vector<int> out;
    text = trimAscii(text);
    std::size_t start = 0;
    while (start <= text.size() && !text.empty()) {
        std::size_t comma = text.find(',', start);
        if (comma == std::string_view::npos) comma = text.size();
        const auto part = trimAscii(text.substr(start, comma - start));
        const auto dash = part.find('-');
        if (dash == std::string_view::npos) {
            if (auto v = parseInt(part); v && *v >= 0 && *v < 65536) out.push_back(static_cast<int>(*v));
        } else {
            auto a = parseInt(part.substr(0, dash));
            auto b = parseInt(part.substr(dash + 1));
            // The upper bound also limits how many entries one range can add, whatever the text
            // says.
            if (a && b && *a >= 0 && *b >= *a && *b < 65536)
                for (auto c = *a; c <= *b; ++c) out.push_back(static_cast<int>(c));
        }
        start = comma + 1;
        if (comma == text.size()) break;
    }
    return out;
}

std::filesystem::path under(const std::filesystem::path& root, std::string_view absolute) {
    while (!absolute.empty() && absolute.front() == '/') absolute.remove_prefix(1);
    // Joining an absolute path would replace the root altogether, hence the slashes removed above:
    // "/proc/stat" under "/fixture" gives "/fixture/proc/stat".
    return root / std::filesystem::path(std::string(absolute));
}

} // namespace ovra::sysfiles
