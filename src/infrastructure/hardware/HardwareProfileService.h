#pragma once
// The reader of the machine's hardware facts and health: /proc/cpuinfo, DMI, os-release,
// cpufreq, power_supply, DRM and NVMe below an injectable root. Each instance caches its
// profile and cluster list for its whole life. Thread-safe; the lock guards only the caches.
#include "domain/VolumeCapacity.h"
#include "platform/files/VolumeSpace.h"
#include "platform/kernel/BlockDisk.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ovra {

struct HardwareProfile {
    std::string marketingName;
    std::string chip;
    std::string modelIdentifier;
    std::string modelNumber; // always empty here; HardwareDetails carries it
    std::string serialNumber;
    std::string memoryDescription;
    std::string coreDescription;
    std::int64_t performanceCores = 0;
    std::int64_t efficiencyCores = 0;
    std::int64_t totalCores = 0;
    std::string operatingSystem; // the operating system's name and version
    bool isAppleSilicon = false;
};

struct AcceleratorPerformance {
    std::optional<double> utilization;       // percent
    std::optional<std::int64_t> inUseMemory; // bytes
};

// Logical CPUs of the performance and efficiency clusters. Hybrid processors from the
// cpu_core/cpu_atom PMUs, big.LITTLE from cpu_capacity; otherwise every CPU is one
// (performance) cluster and `hybrid` is false.
struct CpuClusters {
    std::vector<int> performance;
    std::vector<int> efficiency;
    bool hybrid = false;
};

// Whether the battery still holds enough of its design capacity (80 % or more).
enum class BatteryCondition { normal, serviceRecommended };
// "正常" or "建议维修": the text key shown for the condition.
std::string_view batteryConditionKey(BatteryCondition condition);

struct BatteryHealth {
    std::int64_t healthPercent = 0;        // capped at 100
    std::int64_t cycleCount = 0;           // 0 when not reported
    std::int64_t designCapacity = 0;       // mAh, > 0
    std::int64_t fullChargeCapacity = 0;   // mAh
    std::int64_t currentChargePercent = 0; // 0..100
    std::optional<double> temperature;     // °C, absent when the battery has no sensor
    std::optional<double> voltage;         // V
    std::optional<double> powerWatts;      // negative while discharging
    bool isCharging = false;
    bool externalConnected = false;
    BatteryCondition condition = BatteryCondition::normal;
    std::string serialNumber;
};

struct GPUInfo {
    std::string name; // "GPU" without a graphics card
    std::optional<std::int64_t> coreCount;
    std::optional<double> utilizationPercent;
    std::optional<std::int64_t> inUseMemoryBytes;
    bool adapterFound = true; // false when the system lists no graphics device at all
};

// A drive's health as its SMART status reports it, or why there is none to tell.
enum class DriveHealth {
    normal,   // SMART "Verified"
    other,    // a SMART text of the drive's own, shown as it stands
    warning,  // SMART "Failing" or "Not Verified"
    unread,   // no SMART status could be read
    external, // external drives do not pass SMART through
};
// The text key shown for a health: "正常", "警告", "—", "外置设备不透传", or for `other` the
// drive's own text.
std::string driveHealthKey(DriveHealth health, std::string_view ownText = {});

struct StorageHealth {
    std::string id; // mount path
    std::string name;
    std::string model;
    VolumeCapacity space;
    DriveHealth smartHealth = DriveHealth::unread;
    std::optional<bool> trimEnabled;
    bool isInternal = false;
    std::string smartText; // the drive's own SMART text when smartHealth is `other`

    std::string smartStatus() const { return driveHealthKey(smartHealth, smartText); }

    double usedFraction() const { return space.usedFraction(); }
};

struct NVMeSMART {
    std::int64_t percentUsed = 0;
    std::int64_t availableSpare = 0;
    std::int64_t temperature = 0;
    std::int64_t powerOnHours = 0;
    double terabytesWritten = 0;
    std::int64_t unsafeShutdowns = 0;
    bool hasWarning = false;

    std::int64_t lifeRemaining() const { return std::max<std::int64_t>(100 - percentUsed, 0); }
};

struct NVMeInfo {
    std::optional<std::string> model, serial, revision, smartStatus;
    std::optional<bool> trim;
};

struct HardwareDetails {
    std::string modelNumber;
    std::string memoryType;
    std::string memorySpeed;
    std::string memoryManufacturer;
    std::string memorySlots;
};

struct DisplayInfo {
    std::int64_t id = 0;
    std::string name;
    std::int64_t pixelWidth = 0, pixelHeight = 0;
    std::int64_t pointWidth = 0, pointHeight = 0;
    std::int64_t refreshHz = 60;
    double scale = 1;
    bool isBuiltin = false;
    std::optional<double> diagonalInches;
    bool isHDR = false;
    bool proMotion = false;

    std::string resolutionText() const;
    std::string scaledText() const;
};

// What the windowing system tells of one screen, the input of DisplayInfo.
struct ScreenFacts {
    std::string name;
    bool identified = true; // the screen maps to a known output
    double scale = 1;
    double frameWidth = 0, frameHeight = 0; // points
    std::optional<std::pair<std::int64_t, std::int64_t>> modePixels;
    double modeRefresh = 0;
    std::vector<double> allModeRefresh;
    double widthMM = 0, heightMM = 0;
    bool builtin = false;
    double maxEdrValue = 1.0;
};

class HardwareProfileService {
public:
    using VolumeReader = std::function<std::optional<VolumeSpace>(const std::filesystem::path&)>;
    explicit HardwareProfileService(std::filesystem::path root = "/", VolumeReader volume = volumeSpace);
    ~HardwareProfileService();

    // Computed on the first call, then served from the cache. Any thread.
    HardwareProfile staticProfile();
    // One flag per logical CPU ascending, true for a performance CPU; empty on machines
    // without distinct clusters.
    std::vector<bool> cpuClusterTypes();
    // Live utilisation and memory in use of the graphics cards found on the first call; the
    // figures themselves are read afresh every call. Any thread.
    AcceleratorPerformance acceleratorPerformance();

    // Cached like the profile.
    CpuClusters cpuClusters();

    // The system battery's health; nothing without a battery or its design capacity.
    std::optional<BatteryHealth> battery() const;
    // The primary graphics card; always a record. Any thread.
    GPUInfo gpu();
    // Visible disk volumes, internal first, larger first. Any thread.
    std::vector<StorageHealth> storageHealth();
    // The first NVMe drive's SMART log, when the device may be read.
    std::optional<NVMeSMART> nvmeSMART() const;
    static std::optional<NVMeSMART> nvmeSMARTFromLog(std::span<const std::uint8_t> log);
    // The health a SMART status text stands for ("Verified", "Failing", ... in any case), and its
    // text key.
    static DriveHealth smartHealth(const std::string& status);
    // The text under an internal volume: the disk's model (sysfs, else the NVMe profile's),
    // else what kind of disk it is ("内置硬盘" when it spins, "内置固态硬盘" when it does not
    // or is NVMe, "内置磁盘" when unknown).
    static std::string internalDiskModel(const std::optional<BlockDisk>& disk, const std::optional<std::string>& nvmeModel);
    static std::string localizedSMART(const std::string& status);
    // Screens of the running GUI application; empty without one. GUI thread only.
    std::vector<DisplayInfo> displays() const;
    static DisplayInfo displayInfo(std::int64_t index, const ScreenFacts& facts);
    // Model number and memory details from the hardware digest.
    HardwareDetails profilerDetails();

    // The digest of hardware facts (built once per instance) and its readers.
    const nlohmann::json& hardwareProfilerData();
    static NVMeInfo nvmeInfo(const nlohmann::json& digest);
    static std::optional<std::int64_t> gpuCoreCount(const nlohmann::json& digest);
    static std::pair<std::string, std::string> parseMemorySpec(const nlohmann::json& memory);
    static std::pair<std::string, std::string> parseMemoryExtras(const nlohmann::json& memory, bool isAppleSilicon);
    static std::string cleanMfr(const std::string& text);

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
    // The primary card's name, cached once a card is found; "GPU" without one.
    std::string gpuName();
    std::shared_ptr<const nlohmann::json> buildDigest() const;
    CpuClusters readCpuClusters() const;

    // The usage files of one graphics card, polled by acceleratorPerformance().
    struct CardUsageFiles {
        std::filesystem::path busy, vramUsed, gttUsed;
    };

    std::filesystem::path root_;
    VolumeReader volume_;
    std::mutex lock_;
    std::shared_ptr<const nlohmann::json> cachedProfilerJSON_;
    std::optional<std::string> cachedGpuName_;
    std::optional<HardwareProfile> cachedProfile_;
    std::optional<CpuClusters> cachedClusters_;
    std::once_flag cardsFound_;
    std::vector<CardUsageFiles> cardUsageFiles_;
};

} // namespace ovra
