#pragma once
// The reader of the machine's hardware facts and health: /proc/cpuinfo, DMI, os-release,
// cpufreq, power_supply, DRM and NVMe below an injectable root. Each instance caches its
// profile and cluster list for its whole life. Thread-safe; the lock guards only the caches.
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace ovra {

struct HardwareProfile {
    std::string marketingName;
    std::string chip;
    std::string modelIdentifier;
    std::string modelNumber;  // always empty here; HardwareDetails carries it
    std::string serialNumber;
    std::string memoryDescription;
    std::string coreDescription;
    std::int64_t performanceCores = 0;
    std::int64_t efficiencyCores = 0;
    std::int64_t totalCores = 0;
    std::string macOS;  // the operating system's name and version
    bool isAppleSilicon = false;
};

struct AcceleratorPerformance {
    std::optional<double> utilization;          // percent
    std::optional<std::int64_t> inUseMemory;    // bytes
};

// Logical CPUs of the performance and efficiency clusters. Hybrid processors from the
// cpu_core/cpu_atom PMUs, big.LITTLE from cpu_capacity; otherwise every CPU is one
// (performance) cluster and `hybrid` is false.
struct CpuClusters {
    std::vector<int> performance;
    std::vector<int> efficiency;
    bool hybrid = false;
};

class HardwareProfileService {
public:
    explicit HardwareProfileService(std::filesystem::path root = "/");

    // Computed on the first call, then served from the cache. Any thread.
    HardwareProfile staticProfile();
    // One flag per logical CPU ascending, true for a performance CPU; empty on machines
    // without distinct clusters. Cached like the profile.
    std::vector<bool> cpuClusterTypes();
    // Live utilisation and memory in use of the graphics cards; no cache. Any thread.
    AcceleratorPerformance acceleratorPerformance() const;

    CpuClusters cpuClusters() const;

    // Family name of a model identifier by the substring rules.
    static std::string friendlyModel(const std::string& identifier);
    // "16 GB" from a byte count (whole GiB, halves away from zero).
    static std::string memoryText(std::int64_t bytes);

    const std::filesystem::path& root() const { return root_; }

private:
    std::filesystem::path sys(std::string_view absolute) const;
    std::optional<std::string> deviceTreeModel() const;
    std::string dmiMarketingName() const;
    std::int64_t installedMemory() const;
    std::string osVersionText() const;
    std::string cpuBrand() const;

    std::filesystem::path root_;
    std::mutex lock_;
    std::optional<HardwareProfile> cachedProfile_;
    std::optional<std::vector<bool>> cachedClusters_;
};

} // namespace ovra
