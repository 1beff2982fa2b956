#pragma once
// Measures the whole machine on demand: one sample() fills a SystemSnapshot from /proc and
// /sys, with every rate and share covering the interval since the previous reading of the
// same instance. Thread-safe: readings are taken one at a time. One sampler may serve several
// consumers: a call that accepts a recent reading answers from the last one while it is
// younger than asked (the rates and shares of that reading) instead of reading the system
// again; such a call that comes while another one reads waits for that reading.
#include "infrastructure/hardware/HardwareProfileService.h"
#include "infrastructure/monitoring/RateMeter.h"
#include "infrastructure/monitoring/SensorReader.h"
#include "infrastructure/monitoring/SystemSnapshot.h"
#include "platform/files/VolumeSpace.h"
#include "platform/kernel/PowerSupplyStatus.h"
#include "platform/kernel/ProcFs.h"
#include "platform/kernel/ThermalZones.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ovra {

class FileSystemService;
class KeptFile;

struct CpuFrequencyPair {
    // MHz; absent for a cluster the machine does not have or could not measure.
    std::optional<double> performance;
    std::optional<double> efficiency;
};

class LiveMetricsSampler {
public:
    using Clock = std::chrono::steady_clock;
    struct Options {
        std::filesystem::path root = "/"; // procfs/sysfs root
        std::filesystem::path home;       // empty: the user's home folder
        std::function<std::optional<VolumeSpace>(const std::filesystem::path&)> volume = volumeSpace;
        std::function<Clock::time_point()> clock = [] { return Clock::now(); };
        // The frequency measuring window; tests replace it to change counters meanwhile.
        std::function<void()> frequencyWindow;
        // Bytes per memory page, which turns swapped pages into bytes; 0: the system's.
        std::int64_t pageSize = 0;
        // The machine's one sensor reader and hardware profile, shared with the other readers
        // of the machine; empty: ones of the sampler's own below `root`.
        std::shared_ptr<SensorReader> sensors;
        std::shared_ptr<HardwareProfileService> hardware;

        // Options whose home-volume capacity comes from a file-system service.
        static Options withFileSystem(std::shared_ptr<FileSystemService> fs);
    };

    // How recent a reading the consumers that share one sampler accept: below half the
    // shortest interval of a ticking consumer (0.5 s), so no consumer gets the same reading
    // twice, and above the spread of their coarse timers, which fire together.
    static constexpr std::chrono::milliseconds sharedReuseWindow{200};

    LiveMetricsSampler();
    explicit LiveMetricsSampler(Options options);
    ~LiveMetricsSampler();

    // How recent a reading a second ticking consumer accepts from another one: a consumer
    // reading every second answers one reading every 2 s, which then reads nothing itself and
    // never waits for the other's reading.
    static constexpr std::chrono::milliseconds tickReuseWindow{1500};

    // A reading and when it was asked for.
    struct Reading {
        SystemSnapshot snapshot;
        Clock::time_point at;
    };

    // Never fails; unreadable figures take their fallbacks. Any thread; waits only for a
    // reading under way. `recentEnough` above zero: the last reading answers while it is
    // younger than that; zero: the system is read.
    SystemSnapshot sample(Clock::duration recentEnough = Clock::duration::zero());
    // As sample(), and the last reading answers only when taken after `newerThan` (the time of
    // the reading this caller had last): a consumer with a window longer than its own interval
    // never gets the same reading twice. A recent one answers without waiting for a reading
    // under way.
    Reading reading(Clock::duration recentEnough, std::optional<Clock::time_point> newerThan = std::nullopt);
    MachineInfo machineInfo();
    // How recent a frequency measurement the live monitor's detail pass (every 6 s) accepts:
    // its ticks measure every 2 s while a monitor page is shown.
    static constexpr std::chrono::milliseconds sharedFrequencyWindow{3000};
    // How long a machine without any frequency files is taken at its word before its files
    // are looked for again (a frequency driver loaded later shows within this time).
    static constexpr std::chrono::seconds frequencyAbsentRecheck{30};

    // Blocks for about 90 ms; never call it on the GUI thread. `recentEnough` above zero: the
    // last measurement (of any caller) answers while it is younger than that, without a wait.
    std::optional<CpuFrequencyPair> cpuFrequency(Clock::duration recentEnough = Clock::duration::zero());

    // The name rule for interfaces the system does not describe (no /sys/class/net entry):
    // case-sensitive prefixes of helper, container and tunnel links.
    static bool includeInterface(std::string_view name);
    // Whether an interface counts toward the machine's network rates: a physical link (one
    // with a device behind it, not loopback) when <root>/sys/class/net describes it, so
    // traffic relayed over bridges, bonds, tunnels and container links is counted once;
    // the name rule otherwise.
    static bool countsTowardRates(const std::filesystem::path& root, const std::string& name);
    static std::string formatUptime(double seconds);

private:
    struct CpuShares {
        double usage = 0, user = 0, system = 0;
    };
    SystemSnapshot read();
    std::optional<CpuFrequencyPair> measureFrequency();
    CpuShares sampleCPU(const std::optional<CpuStat>& stat);
    std::vector<double> samplePerCore(const std::optional<CpuStat>& stat);
    void sampleMemory(SystemSnapshot& s);
    void sampleNetwork(SystemSnapshot& s);
    std::pair<double, double> sampleDiskIO();
    std::optional<double> sampleGPU();
    void batteryStatus(SystemSnapshot& s);

    Options options_;
    ProcFs proc_;
    // The system files read on every reading, kept open between readings; under readLock_.
    struct Files;
    std::unique_ptr<Files> files_;
    // Remembered supplies and zones with their kept files; under readLock_.
    PowerSupplyStatus power_;
    ThermalZones thermal_;
    std::shared_ptr<SensorReader> sensors_;
    std::shared_ptr<HardwareProfileService> hardware_;

    // Held while the system is read: one reading at a time.
    std::mutex readLock_;
    // Held only to look at or replace the last reading.
    std::mutex lastLock_;
    std::optional<Clock::time_point> lastAt_;
    SystemSnapshot last_;
    std::mutex stateLock_;
    // The last frequency measurement and when it began; under stateLock_.
    std::optional<Clock::time_point> lastFrequencyAt_;
    std::optional<CpuFrequencyPair> lastFrequency_;
    // Until when a machine that gave no frequency at all (no cpufreq driver: every file of
    // every CPU missing) is not asked again.
    std::optional<Clock::time_point> noFrequencyUntil_;
    std::optional<CpuTicks> prevCPU_;
    std::optional<std::vector<CpuTicks>> prevPerCore_;
    // Every interface's and the whole disks' byte counters; an interface or disk that appears
    // never spikes the total (see RateMeter).
    RateMeter netMeter_;
    std::map<std::string, bool> counted_; // countsTowardRates() by interface name, last sample
    std::optional<double> gpuEMA_;
    RateMeter diskMeter_;
};

} // namespace ovra
