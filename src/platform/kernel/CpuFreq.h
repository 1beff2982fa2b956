#pragma once
// CPU frequency sources of /sys/devices/system/cpu and the hybrid PMU folders below an
// injectable root. Frequencies in kHz as the kernel gives them. Thread-safe.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

namespace ovra {

class CpuFreq {
public:
    explicit CpuFreq(std::filesystem::path root = "/");

    // Logical CPUs that have a cpuN folder, ascending.
    std::vector<int> cpus() const;
    // CPUs of the performance ("cpu_core") and efficiency ("cpu_atom") PMUs of a hybrid
    // processor; both empty on other machines.
    std::vector<int> performanceCpus() const;
    std::vector<int> efficiencyCpus() const;
    // stats/time_in_state: (frequency kHz, time spent in 10 ms units) in the kernel's order.
    std::optional<std::vector<std::pair<std::uint64_t, std::uint64_t>>> timeInState(int cpu) const;
    std::optional<std::uint64_t> currentKHz(int cpu) const;
    std::optional<std::uint64_t> maximumKHz(int cpu) const;

private:
    std::filesystem::path root_;
};

} // namespace ovra
