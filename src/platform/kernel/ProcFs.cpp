/*
 * Turns procfs text into typed figures. Most readings come in pairs: a const method reads one file
 * below the root and hands its text to a parser that opens nothing itself, so the parser works on
 * any text. An empty result means that the file could not be read or that its text lacked a
 * required figure. CPU ticks, disk bytes and swapped pages are running totals, so a rate takes the
 * difference of two readings. Thermal state and process counters are passed on to ThermalZones and
 * ProcessTable.
 */
#include "platform/kernel/ProcFs.h"

#include "common/Text.h"
#include "platform/kernel/ProcessTable.h"
#include "platform/kernel/SysFiles.h"
#include "platform/kernel/ThermalZones.h"

#include <algorithm>
#include <limits>

namespace ovra {

using namespace sysfiles;

ProcFs::ProcFs(std::filesystem::path root) : root_(std::move(root)) {}

std::filesystem::path ProcFs::path(std::string_view absolute) const { return under(root_, absolute); }

// Needs the "cpu" line of the whole machine; the "cpuN" lines are optional. Cores are appended in
// line order without their number, so when a core is offline or its line is skipped, an index into
// perCore is no longer the kernel's CPU number.
std::optional<CpuStat> ProcFs::parseCpuStat(std::string_view text) {
    CpuStat stat;
    bool haveTotal = false;
    for (auto line : lines(text)) {
        if (!startsWith(line, "cpu")) continue;
        const auto f = fields(line);
        // The label and the first four figures are required. Later ones missing from a shorter
        // line stay 0, while a figure that does not parse drops the whole line.
        if (f.size() < 5) continue;
        std::uint64_t v[8] = {};
        bool ok = true;
        for (std::size_t i = 0; i < 8; ++i) {
            if (i + 1 >= f.size()) break;
            auto n = parseUInt(f[i + 1]);
            if (!n) {
                ok = false;
                break;
            }
            v[i] = *n;
        }
        if (!ok) continue;
        // user nice system idle iowait irq softirq steal; steal is the hypervisor's, not ours.
        CpuTicks t{v[0], v[2] + v[5] + v[6], v[3] + v[4], v[1]};
        // For "cpu 10 1 5 80 2 1 1 0", t holds user 10, system 5 + 1 + 1 = 7, idle 80 + 2 = 82 and
        // nice 1.
        if (f[0] == "cpu") {
            stat.total = t;
            haveTotal = true;
        } else {
            stat.perCore.push_back(t);
        }
    }
    if (!haveTotal) return std::nullopt;
    return stat;
}

std::optional<CpuStat> ProcFs::cpuStat() const {
    auto text = readSmall(path("/proc/stat"));
    return text ? parseCpuStat(*text) : std::nullopt;
}

std::optional<std::map<std::string, std::int64_t>> ProcFs::parseMemInfo(std::string_view text) {
    std::map<std::string, std::int64_t> out;
    for (auto line : lines(text)) {
        const auto colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        const auto f = fields(line.substr(colon + 1));
        if (f.empty()) continue;
        auto v = parseInt(f[0]);
        if (!v || *v < 0) continue;
        // Only figures marked kB are scaled, so 2 kB becomes 2048; lines without a unit, such as
        // the HugePages_ counts, keep their plain number.
        const bool kib = f.size() > 1 && f[1] == "kB";
        // A figure too large for bytes in 64 bits stays at the largest one.
        std::int64_t bytes = *v;
        if (kib && __builtin_mul_overflow(*v, std::int64_t{1024}, &bytes)) bytes = std::numeric_limits<std::int64_t>::max();
        out[std::string(line.substr(0, colon))] = bytes;
    }
    if (out.empty()) return std::nullopt;
    return out;
}

std::optional<std::map<std::string, std::int64_t>> ProcFs::memInfo() const {
    auto text = readSmall(path("/proc/meminfo"));
    return text ? parseMemInfo(*text) : std::nullopt;
}

std::optional<std::pair<std::int64_t, std::int64_t>> ProcFs::parseSwapPaging(std::string_view vmstat) {
    // pswpin/pswpout count pages moved from and to swap; pgpgin/pgpgout beside them count every
    // block read and write in KiB and say nothing about paging.
    std::optional<std::int64_t> in, out;
    for (auto line : lines(vmstat)) {
        if (!startsWith(line, "pswp")) continue;
        const auto f = fields(line);
        if (f.size() < 2) continue;
        if (f[0] == "pswpin")
            in = parseInt(f[1]);
        else if (f[0] == "pswpout")
            out = parseInt(f[1]);
    }
    // One counter without the other is no result, so a caller cannot mistake a missing counter for
    // no paging. Both figures are pages, not bytes.
    if (!in || !out || *in < 0 || *out < 0) return std::nullopt;
    return std::make_pair(*in, *out);
}

std::optional<std::pair<std::int64_t, std::int64_t>> ProcFs::swapPaging() const {
    auto text = readSmall(path("/proc/vmstat"));
    return text ? parseSwapPaging(*text) : std::nullopt;
}

namespace {
std::string_view firstLine(std::string_view text) {
    if (auto nl = text.find('\n'); nl != std::string_view::npos) text = text.substr(0, nl);
    return text;
}
} // namespace

std::optional<LoadAverage> ProcFs::parseLoadAverage(std::string_view text) {
    const auto f = fields(firstLine(text));
    if (f.size() < 3) return std::nullopt;
    auto a = parseDouble(f[0]), b = parseDouble(f[1]), c = parseDouble(f[2]);
    if (!a || !b || !c) return std::nullopt;
    return LoadAverage{*a, *b, *c};
}

std::optional<LoadAverage> ProcFs::loadAverage() const {
    auto text = readSmall(path("/proc/loadavg"), 64u << 10);
    return text ? parseLoadAverage(*text) : std::nullopt;
}

std::optional<double> ProcFs::parseUptime(std::string_view text) {
    const auto f = fields(firstLine(text));
    if (f.empty()) return std::nullopt;
    auto v = parseDouble(f[0]);
    if (!v || *v < 0) return std::nullopt;
    return v;
}

std::optional<double> ProcFs::uptimeSeconds() const {
    auto text = readSmall(path("/proc/uptime"), 64u << 10);
    return text ? parseUptime(*text) : std::nullopt;
}

// Yields 1, 2 or 4, rising with the stall time. Only the avg10 figures count: "some" at 12.5 with
// "full" at 3 gives 2, and "full" at 10 gives 4 whatever "some" says. A text without a "full" line
// can still give 1 or 2, but one without "some" gives none.
std::optional<int> ProcFs::parsePressure(std::string_view text) {
    std::optional<double> some, full;
    for (auto line : lines(text)) {
        const auto f = fields(line);
        if (f.size() < 2) continue;
        for (std::size_t i = 1; i < f.size(); ++i) {
            if (!startsWith(f[i], "avg10=")) continue;
            // 6 is the length of "avg10=", so the number starts right after the equals sign.
            auto v = parseDouble(f[i].substr(6));
            if (f[0] == "some")
                some = v;
            else if (f[0] == "full")
                full = v;
        }
    }
    if (!some) return std::nullopt;
    // Share of the last 10 s in which tasks stalled on memory: all tasks stalled for a tenth
    // of the time is critical; some tasks stalled for a tenth of it is a warning.
    if (full && *full >= 10.0) return 4;
    if (*some >= 10.0) return 2;
    return 1;
}

std::optional<int> ProcFs::memoryPressureLevel() const {
    auto text = readSmall(path("/proc/pressure/memory"));
    return text ? parsePressure(*text) : std::nullopt;
}

std::optional<int> ProcFs::thermalState() const { return ThermalZones(root_).state(); }

// The whole-disk test is passed in, which keeps this parser free of file access. Partitions must
// be left out because their traffic is already in the figures of their disk and would count twice
// in a sum.
std::vector<DiskBytes> ProcFs::parseDiskStats(std::string_view text, const std::function<bool(const std::string&)>& isWholeDisk) {
    std::vector<DiskBytes> out;
    for (auto line : lines(text)) {
        const auto f = fields(line);
        if (f.size() < 10) continue;
        const std::string_view name = f[2];
        // These names are layered, memory-backed or optical devices. I/O on dm- and md devices
        // shows again on the disks beneath them. The prefixes are tested before isWholeDisk, which
        // costs a file lookup per name.
        if (startsWith(name, "loop") || startsWith(name, "dm-") || startsWith(name, "zram") || startsWith(name, "ram") ||
            startsWith(name, "md") || startsWith(name, "sr"))
            continue;
        auto sectorsRead = parseUInt(f[5]);
        auto sectorsWritten = parseUInt(f[9]);
        if (!sectorsRead || !sectorsWritten) continue;
        std::string owned(name);
        if (!isWholeDisk(owned)) continue;
        // diskstats counts 512-byte sectors whatever the device's own sector size.
        out.push_back({std::move(owned), *sectorsRead * 512, *sectorsWritten * 512});
    }
    return out;
}

bool ProcFs::isWholeDisk(const std::string& name) const {
    // The name becomes one component of a path, so anything that would lead to another folder is
    // turned down first.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) return false;
    // A whole disk has its own /sys/block entry backed by a device; partitions have none.
    std::error_code ec;
    // With the error_code overload a failed lookup counts as "not a whole disk" instead of
    // throwing.
    return std::filesystem::exists(path("/sys/block") / name / "device", ec);
}

std::optional<std::vector<DiskBytes>> ProcFs::diskTotals() const {
    auto text = readSmall(path("/proc/diskstats"));
    if (!text) return std::nullopt;
    return parseDiskStats(*text, [this](const std::string& name) { return isWholeDisk(name); });
}

std::vector<int> ProcFs::processIds() const {
    std::vector<int> out;
    for (const auto& name : listNames(path("/proc"))) {
        // The bound keeps the cast to int lossless, and the round trip through to_string accepts
        // only the plain spelling: "42" passes, "042" does not.
        auto v = parseInt(name);
        if (v && *v > 0 && *v <= 0x7fffffff && std::to_string(*v) == name) out.push_back(static_cast<int>(*v));
    }
    return out;
}

std::optional<ProcFs::ProcessStatFields> ProcFs::parseProcessStat(std::string_view text) {
    const auto open = text.find('(');
    // The process name may itself hold spaces and parentheses, so it ends at the last ')': "7 (a)
    // b) S 1" has the name "a) b", and the words are counted from " S 1".
    const auto close = text.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open) return std::nullopt;
    // After the name: state is field 3; ppid 4, session 6, utime 14, stime 15, starttime 22 and
    // rss 24 of the whole line, i.e. the 2nd, 4th, 12th, 13th, 20th and 22nd word after the name.
    std::string_view word[22];
    std::size_t count = 0;
    const std::string_view rest = text.substr(close + 1);
    for (std::size_t i = 0; i < rest.size() && count < 22;) {
        while (i < rest.size() && (rest[i] == ' ' || (rest[i] >= '\t' && rest[i] <= '\r'))) ++i;
        const std::size_t start = i;
        while (i < rest.size() && !(rest[i] == ' ' || (rest[i] >= '\t' && rest[i] <= '\r'))) ++i;
        if (i > start) word[count++] = rest.substr(start, i - start);
    }
    // word[n] is field n + 3 of the line, so rss, field 24, is word[21] and all 22 words must be
    // there.
    if (count < 22) return std::nullopt;
    auto parent = parseInt(word[1]);
    auto ut = parseUInt(word[11]);
    auto st = parseUInt(word[12]);
    auto start = parseUInt(word[19]);
    auto rss = parseInt(word[21]);
    auto session = parseInt(word[3]);
    if (!parent || !ut || !st || !start || !rss || !session) return std::nullopt;
    return ProcessStatFields{text.substr(open + 1, close - open - 1),
                             *ut,
                             *st,
                             std::max<std::int64_t>(*rss, 0),
                             static_cast<int>(*parent),
                             *start,
                             static_cast<int>(*session)};
}

std::vector<std::pair<int, ProcessCounters>> ProcFs::allProcessCounters() const {
    ProcessTable table(root_, 0);
    return table.read();
}

// Reads the one process's stat file directly, without going through the whole table. A process
// that has exited gives none, like a line that does not parse.
std::optional<ProcessCounters> ProcFs::processCounters(int pid) const {
    const auto dir = path("/proc") / std::to_string(pid);
    auto stat = readSmall(dir / "stat", 64u << 10);
    ProcessCounters c;
    if (!stat || !ProcessTable::countersFrom(*stat, c)) return std::nullopt;
    return c;
}

std::optional<std::string> ProcFs::processName(int pid) const {
    auto line = readLine(path("/proc") / std::to_string(pid) / "comm");
    if (!line || line->empty()) return std::nullopt;
    return sanitizeUtf8(*line);
}

std::optional<std::int64_t> ProcFs::parseSmapsRollupPss(std::string_view text) {
    for (auto line : lines(text)) {
        // The colon matters: it keeps out longer keys such as "Pss_Anon:". The first match
        // decides, and if its figure is missing or malformed no further line is tried.
        if (!startsWith(line, "Pss:")) continue;
        const auto f = fields(line);
        if (f.size() < 2) return std::nullopt;
        const auto kib = parseUInt(f[1]);
        // Checked before the multiplication, so the byte count cannot overflow. Unlike
        // parseMemInfo, which holds an oversized figure at the maximum, this gives none.
        if (!kib || *kib > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max() / 1024)) return std::nullopt;
        return static_cast<std::int64_t>(*kib) * 1024;
    }
    return std::nullopt;
}

std::optional<std::int64_t> ProcFs::processPss(int pid) const {
    if (pid <= 0) return std::nullopt;
    const auto text = readSmall(path("/proc") / std::to_string(pid) / "smaps_rollup", 64u << 10);
    return text ? parseSmapsRollupPss(*text) : std::nullopt;
}

} // namespace ovra
