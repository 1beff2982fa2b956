/*
 * Reads CPU numbers, core kinds and frequencies from sysfs, anew on each call. The object holds
 * nothing but the root path, so calls do not depend on one another or on any order.
 */
#include "platform/kernel/CpuFreq.h"

#include "common/Text.h"
#include "platform/kernel/SysFiles.h"

#include <algorithm>

namespace ovra {

using namespace sysfiles;

CpuFreq::CpuFreq(std::filesystem::path root) : root_(std::move(root)) {}

std::vector<int> CpuFreq::cpus() const {
    std::vector<int> out;
    for (const auto& name : listNames(under(root_, "/sys/devices/system/cpu"))) {
        if (!startsWith(name, "cpu")) continue;
        auto n = parseInt(std::string_view(name).substr(3));
        // Rebuilding the name from the number keeps out look-alikes: "cpufreq" is no number, and
        // "cpu07" would come back as "cpu7".
        if (n && *n >= 0 && "cpu" + std::to_string(*n) == name) out.push_back(static_cast<int>(*n));
    }
    // Sorted as numbers, so that 2 comes before 10, which an order by name would not give.
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<int> CpuFreq::performanceCpus() const {
    auto line = readLine(under(root_, "/sys/devices/cpu_core/cpus"));
    return line ? parseCpuList(*line) : std::vector<int>{};
}

std::vector<int> CpuFreq::efficiencyCpus() const {
    auto line = readLine(under(root_, "/sys/devices/cpu_atom/cpus"));
    return line ? parseCpuList(*line) : std::vector<int>{};
}

std::optional<std::vector<std::pair<std::uint64_t, std::uint64_t>>> CpuFreq::timeInState(int cpu) const {
    auto text = readSmall(under(root_, "/sys/devices/system/cpu/cpu" + std::to_string(cpu) + "/cpufreq/stats/time_in_state"));
    if (!text) return std::nullopt;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> out;
    for (auto line : lines(*text)) {
        const auto f = fields(line);
        if (f.size() < 2) continue;
        auto khz = parseUInt(f[0]);
        auto t = parseUInt(f[1]);
        // A line whose two fields do not both parse is dropped without failing the rest.
        if (khz && t) out.emplace_back(*khz, *t);
    }
    // A list that is returned therefore has at least one entry.
    if (out.empty()) return std::nullopt;
    return out;
}

std::optional<std::uint64_t> CpuFreq::currentKHz(int cpu) const {
    const auto d = under(root_, "/sys/devices/system/cpu/cpu" + std::to_string(cpu) + "/cpufreq");
    // A reading of 0 counts as none, so the second file is tried both when the first is missing
    // and when it holds 0.
    if (auto v = readUInt(d / "scaling_cur_freq"); v && *v > 0) return v;
    if (auto v = readUInt(d / "cpuinfo_cur_freq"); v && *v > 0) return v;
    return std::nullopt;
}

std::optional<std::uint64_t> CpuFreq::maximumKHz(int cpu) const {
    auto v = readUInt(under(root_, "/sys/devices/system/cpu/cpu" + std::to_string(cpu) + "/cpufreq/cpuinfo_max_freq"));
    if (v && *v > 0) return v;
    return std::nullopt;
}

} // namespace ovra
