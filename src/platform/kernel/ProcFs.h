#pragma once
// Readers of the kernel's counters in /proc and /sys below an injectable root ("/" on the
// real machine, a fixture tree in tests). Every reader gives nothing when its file cannot be
// read or parsed; none throws. Thread-safe: the object keeps no state beyond its roots.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ovra {

// Clock ticks of one CPU (or all CPUs) by state, from a "cpu" line of /proc/stat.
struct CpuTicks {
    std::uint64_t user = 0;   // user (guest time included by the kernel)
    std::uint64_t system = 0; // system + irq + softirq
    std::uint64_t idle = 0;   // idle + iowait
    std::uint64_t nice = 0;
};

struct CpuStat {
    CpuTicks total;
    std::vector<CpuTicks> perCore; // in the kernel's order of the cpuN lines
};

struct LoadAverage {
    double one = 0, five = 0, fifteen = 0;
};

// Bytes read and written by one whole disk.
struct DiskBytes {
    std::string name;
    std::uint64_t read = 0;
    std::uint64_t written = 0;
};

// One process's accumulated CPU time and resident memory.
struct ProcessCounters {
    std::uint64_t cpuNanoseconds = 0;
    std::int64_t residentBytes = 0;
    std::string name;             // the kernel's name of the process (comm); may be empty
    std::uint64_t startTicks = 0; // when it started, in clock ticks since boot: tells a reused identifier
};

class ProcFs {
public:
    // `root` is prepended to every /proc and /sys path.
    explicit ProcFs(std::filesystem::path root = "/");

    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path path(std::string_view absolute) const;

    std::optional<CpuStat> cpuStat() const;
    // /proc/meminfo in bytes, by key ("MemTotal", "AnonPages", ...).
    std::optional<std::map<std::string, std::int64_t>> memInfo() const;
    // Pages swapped in and out since boot (vmstat pswpin, pswpout).
    std::optional<std::pair<std::int64_t, std::int64_t>> swapPaging() const;
    std::optional<LoadAverage> loadAverage() const;
    std::optional<double> uptimeSeconds() const;
    // Memory pressure level from PSI: 1 normal, 2 warning, 4 critical.
    std::optional<int> memoryPressureLevel() const;
    // Thermal state 0..3 from the thermal zones' temperatures against their trip points; none
    // when no zone has a passive, hot or critical trip point to judge by.
    std::optional<int> thermalState() const;
    // Whole physical disks only: no partitions, loop, device-mapper, zram or ram disks.
    std::optional<std::vector<DiskBytes>> diskTotals() const;

    std::vector<int> processIds() const;
    // Every process's counters in ascending identifier order, in one pass over /proc that
    // reads each process's files relative to one open folder. Processes that end meanwhile
    // are left out. (A ProcessTable reads the same, keeping its descriptors between calls.)
    std::vector<std::pair<int, ProcessCounters>> allProcessCounters() const;
    std::optional<ProcessCounters> processCounters(int pid) const;
    std::optional<std::string> processName(int pid) const;
    // The process's proportional set size (Pss of /proc/<pid>/smaps_rollup) in bytes: its
    // private pages plus its share of pages mapped by several processes.
    std::optional<std::int64_t> processPss(int pid) const;

    // Parsers over text, exposed for other readers of the same files and for tests of odd inputs.
    static std::optional<CpuStat> parseCpuStat(std::string_view text);
    static std::optional<std::map<std::string, std::int64_t>> parseMemInfo(std::string_view text);
    static std::optional<std::pair<std::int64_t, std::int64_t>> parseSwapPaging(std::string_view vmstat);
    static std::optional<LoadAverage> parseLoadAverage(std::string_view text);
    static std::optional<double> parseUptime(std::string_view text);
    // The whole disks of /proc/diskstats: names that are no loop, device-mapper, zram, ram, md
    // or optical device and that `isWholeDisk` accepts (a /sys/block entry with a device).
    static std::vector<DiskBytes> parseDiskStats(std::string_view text,
                                                 const std::function<bool(const std::string&)>& isWholeDisk);
    // Whether <root>/sys/block/<name> is a disk backed by a device (partitions have no entry).
    bool isWholeDisk(const std::string& name) const;
    static std::optional<int> parsePressure(std::string_view text);
    // Splits /proc/<pid>/stat after the last ')' (names may hold spaces and parentheses):
    // the name, user and system ticks, resident pages, the parent, the start time and the session.
    struct ProcessStatFields {
        std::string_view name;
        std::uint64_t userTicks = 0, systemTicks = 0;
        std::int64_t residentPages = 0;
        int parentPid = 0;
        std::uint64_t startTicks = 0; // since boot
        int sessionId = 0;
    };
    static std::optional<ProcessStatFields> parseProcessStat(std::string_view text);
    // The "Pss:" line of smaps_rollup in bytes (the kernel writes kB).
    static std::optional<std::int64_t> parseSmapsRollupPss(std::string_view text);

private:
    std::filesystem::path root_;
};

} // namespace ovra
