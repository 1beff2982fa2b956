// Battery, GPU, storage and NVMe health of HardwareProfileService.
#include "common/Format.h"
#include "common/Text.h"
#include "design/locale/Localization.h"
#include "infrastructure/hardware/HardwareProfileService.h"
#include "infrastructure/hardware/SystemDiskName.h"
#include "platform/files/MountedVolumes.h"
#include "platform/kernel/BlockDisk.h"
#include "platform/kernel/DrmDevices.h"
#include "platform/kernel/NvmeDevices.h"
#include "platform/kernel/PowerSupplies.h"
#include "platform/kernel/SysFiles.h"
#include "sensors/NvmeSmartLog.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

namespace ovra {

using namespace sysfiles;

// The switch has no default, so a compiler can warn about a new enumerator; the return after it
// covers a value outside the enum.
std::string_view batteryConditionKey(BatteryCondition condition) {
    switch (condition) {
    case BatteryCondition::normal: return "正常";
    case BatteryCondition::serviceRecommended: return "建议维修";
    }
    return "正常";
}

// ownText matters only for DriveHealth::other, where the drive's own wording is shown instead of a
// fixed key.
std::string driveHealthKey(DriveHealth health, std::string_view ownText) {
    switch (health) {
    case DriveHealth::normal: return "正常";
    case DriveHealth::warning: return "警告";
    case DriveHealth::other: return std::string(ownText);
    case DriveHealth::unread: return "—";
    case DriveHealth::external: return "外置设备不透传";
    }
    return "—";
}

// Describes the first system battery. Returns nothing when there is none, or when its design
// capacity cannot be worked out, since the health percentage divides by that figure.
std::optional<BatteryHealth> HardwareProfileService::battery() const {
    const auto supplies = PowerSupplies(root_).read();
    const PowerSupplyInfo* bat = nullptr;
    bool external = false;
    for (const auto& p : supplies) {
        // The loop runs through all supplies even after a battery is found, because a connected
        // external source may come later in the list.
        if (p.isExternalSource() && p.online.value_or(false)) external = true;
        if (!bat && p.isSystemBattery()) bat = &p;
    }
    if (!bat) return std::nullopt;
    // Capacities in mAh: charge figures directly; energy figures through the design voltage.
    std::optional<double> volts;
    // The design voltage is preferred because it is fixed; the present voltage moves with the
    // charge, and converted capacities would move with it.
    if (bat->voltageMinDesign && *bat->voltageMinDesign > 0)
        volts = static_cast<double>(*bat->voltageMinDesign) / 1e6;
    else if (bat->voltageNow && *bat->voltageNow > 0)
        volts = static_cast<double>(*bat->voltageNow) / 1e6;
    auto mAh = [&](const std::optional<std::int64_t>& charge,
                   const std::optional<std::int64_t>& energy) -> std::optional<std::int64_t> {
        if (charge) return *charge / 1000;
        // Micro-units go in: 50,000,000 µWh at 11.4 V is 50,000 mWh / 11.4, rounded to 4386 mAh. A
        // charge figure of 4,400,000 µAh only needs the division by 1000 above.
        if (energy && volts) return static_cast<std::int64_t>(std::llround(static_cast<double>(*energy) / 1e3 / *volts));
        return std::nullopt;
    };
    const auto design = mAh(bat->chargeFullDesign, bat->energyFullDesign);
    if (!design || *design <= 0) return std::nullopt;
    // Without a full-charge figure the battery counts as being at its design capacity, which gives
    // a health of 100.
    const std::int64_t full = mAh(bat->chargeFull, bat->energyFull).value_or(*design);
    const double rawHealth = std::round(static_cast<double>(full) / static_cast<double>(*design) * 100.0);

    BatteryHealth h;
    h.designCapacity = *design;
    h.fullChargeCapacity = full;
    // A new battery can hold more than its design: 5200 of 5000 mAh is 104 and is shown as 100.
    // The condition further down uses the uncapped figure.
    h.healthPercent = std::min<std::int64_t>(static_cast<std::int64_t>(rawHealth), 100);
    h.cycleCount = bat->cycleCount.value_or(0);
    double charge = 0;
    // The driver's own percentage wins. Otherwise it is worked out from the charge, 3000 of 4000
    // mAh giving 75; a full capacity of 0 skips the division and leaves 0.
    if (bat->capacity)
        charge = static_cast<double>(*bat->capacity);
    else if (full > 0) {
        const auto now = mAh(bat->chargeNow, bat->energyNow).value_or(0);
        charge = static_cast<double>(truncatedWhole(static_cast<double>(now) / static_cast<double>(full) * 100.0));
    }
    h.currentChargePercent = static_cast<std::int64_t>(std::clamp(charge, 0.0, 100.0));
    // The driver gives tenths of a degree, so 312 becomes 31.2.
    if (bat->temp) h.temperature = static_cast<double>(*bat->temp) / 10.0;
    if (bat->voltageNow) h.voltage = static_cast<double>(*bat->voltageNow) / 1e6;
    // Drivers disagree on the sign of the current; the status says the direction.
    const double sign = bat->status == "Discharging" ? -1.0 : 1.0;
    // The magnitude comes from the current and the sign from the status: 1,500,000 µA at 12 V
    // while discharging is -18 W, whichever sign the driver used. The power figure is used only
    // when current or voltage is missing.
    if (bat->currentNow && h.voltage)
        h.powerWatts = sign * std::abs(static_cast<double>(*bat->currentNow) / 1e6) * *h.voltage;
    else if (bat->powerNow)
        h.powerWatts = sign * std::abs(static_cast<double>(*bat->powerNow) / 1e6);
    h.isCharging = bat->status == "Charging";
    h.externalConnected = external;
    h.serialNumber = std::string(trimAscii(bat->serialNumber));
    // The health is already rounded here, so 3980 of 5000 mAh, 79.6 percent, counts as 80 and is
    // still normal.
    h.condition = rawHealth >= 80 ? BatteryCondition::normal : BatteryCondition::serviceRecommended;
    return h;
}

namespace {
// "Navi 24 [Radeon RX 6400/6500 XT/6500M]" from the PCI ID database, when it is installed.
std::string pciDatabaseName(const std::filesystem::path& root, std::uint32_t vendor, std::uint32_t device) {
    // The database writes its IDs as four lower-case hex digits, so the numbers are put into that
    // form to be compared as text.
    char v[8], d[8];
    std::snprintf(v, sizeof v, "%04x", vendor);
    std::snprintf(d, sizeof d, "%04x", device);
    for (const char* file : {"/usr/share/misc/pci.ids", "/usr/share/hwdata/pci.ids"}) {
        auto text = readSmall(under(root, file), 8u << 20);
        if (!text) continue;
        std::string vendorName;
        bool inVendor = false;
        for (auto line : lines(*text)) {
            if (line.empty() || line[0] == '#') continue;
            // Vendors start in the first column, their devices after one tab and subsystems after
            // two. The next vendor line therefore ends the section that was being searched.
            if (line[0] != '\t') {
                if (inVendor) break;
                if (startsWith(line, v) && line.size() > 6) {
                    inVendor = true;
                    vendorName = std::string(trimAscii(line.substr(4)));
                }
                continue;
            }
            // The second-character test skips subsystem lines. The length test leaves room for the
            // tab, four digits, two spaces and at least one character of name.
            if (inVendor && line.size() > 7 && line[1] != '\t' && startsWith(line.substr(1), d))
                return std::string(trimAscii(line.substr(5)));
        }
        // A file that lists the vendor but not the device ends the search; the second path is
        // tried only when the first file is unreadable or lacks the vendor.
        if (inVendor) return {};
    }
    return {};
}
} // namespace

// The lock is held just for the cache, not during the slow look-up, so two threads may both work
// the name out and the later one stores its result.
std::string HardwareProfileService::gpuName() {
    {
        std::lock_guard g(lock_);
        if (cachedGpuName_) return *cachedGpuName_;
    }
    const auto cards = DrmDevices(root_).cards();
    // This answer is not cached, so a later call looks for cards again.
    if (cards.empty()) return "GPU";
    // The card that drives the boot display is the one the user thinks of.
    const DrmCard* primary = &cards.front();
    // The first card stays the choice when none is marked as the boot display.
    for (const auto& c : cards)
        if (readInt(under(root_, "/sys/class/drm/" + c.card + "/device/boot_vga")).value_or(0) == 1) primary = &c;
    const DrmCard& card = *primary;
    std::string name = card.productName;
    if (name.empty()) {
        const std::string device = pciDatabaseName(root_, card.vendorId, card.deviceId);
        const char* vendor = card.vendorId == 0x1002   ? "AMD"
                             : card.vendorId == 0x8086 ? "Intel"
                             : card.vendorId == 0x10de ? "NVIDIA"
                                                       : "";
        // The fallbacks go from vendor with device name, through the device name alone and "AMD
        // GPU" style names, down to plain "GPU".
        if (!device.empty())
            name = *vendor ? std::string(vendor) + " " + device : device;
        else if (*vendor)
            name = std::string(vendor) + " GPU";
        else
            name = "GPU";
    }
    name = sanitizeUtf8(name);
    std::lock_guard g(lock_);
    cachedGpuName_ = name;
    return name;
}

GPUInfo HardwareProfileService::gpu() {
    GPUInfo info;
    info.name = gpuName();
    // The name "GPU" can mean no card or a card nobody could name, so only that case needs a
    // second look at the card list.
    info.adapterFound = info.name != "GPU" || !DrmDevices(root_).cards().empty();
    const auto perf = acceleratorPerformance();
    info.utilizationPercent = perf.utilization;
    info.inUseMemoryBytes = perf.inUseMemory;
    info.coreCount = gpuCoreCount(hardwareProfilerData());
    return info;
}

// Compares the whole text without regard to case. A search for "verified" inside it would also
// match "Not Verified", which is a warning.
DriveHealth HardwareProfileService::smartHealth(const std::string& status) {
    const std::string l = asciiLower(status);
    if (l == "verified") return DriveHealth::normal;
    if (l == "failing" || l == "not verified") return DriveHealth::warning;
    return DriveHealth::other;
}

std::string HardwareProfileService::localizedSMART(const std::string& status) {
    return driveHealthKey(smartHealth(status), status);
}

namespace {
// Worse statuses rank higher: a failing drive must not hide behind a healthy one.
int smartRank(const std::string& status) {
    switch (HardwareProfileService::smartHealth(status)) {
    case DriveHealth::warning: return 2;
    case DriveHealth::normal: return 0;
    case DriveHealth::other:
    case DriveHealth::unread:
    case DriveHealth::external: return 1;
    }
    return 1;
}
} // namespace

// Walks the SPNVMeDataType array, then each controller's _items. Parts of an unexpected type are
// skipped, so a malformed digest yields empty fields and no exception.
NVMeInfo HardwareProfileService::nvmeInfo(const nlohmann::json& digest) {
    NVMeInfo info;
    if (!digest.is_object()) return info;
    auto section = digest.find("SPNVMeDataType");
    if (section == digest.end() || !section->is_array()) return info;
    for (const auto& controller : *section) {
        if (!controller.is_object()) continue;
        auto items = controller.find("_items");
        if (items == controller.end() || !items->is_array() || items->empty()) continue;
        for (const auto& item : *items) {
            if (!item.is_object()) continue;
            auto text = [&](const char* key) -> std::optional<std::string> {
                auto it = item.find(key);
                return it != item.end() && it->is_string() ? std::optional<std::string>(it->get<std::string>()) : std::nullopt;
            };
            // Model, serial and revision are set afresh for each item, so those of the last item
            // remain; the status below is gathered across all items instead.
            info.model = text("device_model");
            if (!info.model) info.model = text("_name");
            info.serial = text("device_serial");
            info.revision = text("device_revision");
            // "Verified" followed by "Failing" followed by "Verified" ends as "Failing": rank 0
            // cannot replace rank 2. Among equal ranks the later text wins.
            if (auto s = text("smart_status"); s && (!info.smartStatus || smartRank(*s) >= smartRank(*info.smartStatus)))
                info.smartStatus = s;
            if (auto t = text("spnvme_trim_support")) info.trim = *t == "Yes";
        }
    }
    return info;
}

// A real model name comes first, then a generic name by kind of disk. An unknown rotational value
// equals neither true nor false, so it cannot choose a kind by itself.
std::string HardwareProfileService::internalDiskModel(const std::optional<BlockDisk>& disk,
                                                      const std::optional<std::string>& nvmeModel) {
    if (disk && disk->model) return *disk->model;
    if (nvmeModel && !nvmeModel->empty()) return *nvmeModel;
    if (disk && disk->rotational == true) return std::string(SystemDiskName::hardDisk);
    if (disk && (disk->bus == DiskBus::nvme || disk->rotational == false)) return std::string(SystemDiskName::solidState);
    return std::string(SystemDiskName::unknownKind);
}

// Builds one entry for each mounted volume whose capacity can be read. The NVMe digest is fetched
// once and shared by all volumes on NVMe disks.
std::vector<StorageHealth> HardwareProfileService::storageHealth() {
    const auto volumes = MountedVolumes(root_).list();
    const NVMeInfo nvme = nvmeInfo(hardwareProfilerData());
    std::vector<StorageHealth> out;
    for (const auto& v : volumes) {
        auto cap = volume_(under(root_, v.mountPoint.string()));
        if (!cap || cap->total <= 0) continue;
        StorageHealth h;
        h.id = v.mountPoint.string();
        // The name falls back from the label to the last path component, so /mnt/data shows
        // "data"; the root "/" has no such component and shows its full path.
        h.name = !v.label.empty() ? v.label : v.mountPoint.filename().string();
        if (h.name.empty()) h.name = h.id;
        h.space = VolumeCapacity(cap->total, cap->free, cap->available);
        h.isInternal = v.isInternal;
        if (h.isInternal) {
            // Each volume is described by its own disk: the NVMe figures belong to NVMe disks
            // only, and a disk that spins is never called a solid-state one.
            const auto disk = BlockDisk::read(root_, v.disk);
            const bool isNvme = disk ? disk->bus == DiskBus::nvme : false;
            h.model = internalDiskModel(disk, isNvme ? nvme.model : std::nullopt);
            if (isNvme && nvme.smartStatus) {
                h.smartHealth = smartHealth(*nvme.smartStatus);
                // The raw text is kept only for a status that has no fixed key, as driveHealthKey
                // needs it then.
                if (h.smartHealth == DriveHealth::other) h.smartText = *nvme.smartStatus;
            } else {
                h.smartHealth = DriveHealth::unread;
            }
            // The digest's answer goes first, then a spinning disk is set to false, then the
            // disk's own discard flag decides. With no disk data at all the field stays unset.
            if (isNvme && nvme.trim)
                h.trimEnabled = nvme.trim;
            else if (disk && disk->rotational == true)
                h.trimEnabled = false;
            else if (disk)
                h.trimEnabled = disk->discards;
        } else {
            h.model = "外置磁盘";
            h.smartHealth = DriveHealth::external;
        }
        out.push_back(std::move(h));
    }
    // Internal volumes come first, larger ones before smaller; the stable sort leaves equal ones
    // in mount-list order.
    std::stable_sort(out.begin(), out.end(), [](const StorageHealth& a, const StorageHealth& b) {
        if (a.isInternal != b.isInternal) return a.isInternal;
        return a.space.total > b.space.total;
    });
    return out;
}

std::optional<NVMeSMART> HardwareProfileService::nvmeSMARTFromLog(std::span<const std::uint8_t> log) {
    sensors::OvraNVMeSmart r;
    if (!sensors::parseNvmeSmartLog(log, r)) return std::nullopt;
    constexpr auto maxI64 = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    NVMeSMART s;
    s.percentUsed = r.percentUsed;
    s.availableSpare = r.availableSpare;
    s.temperature = r.temperature;
    // Counters above the signed 64-bit maximum are held at that maximum, since a plain cast would
    // turn them negative.
    s.powerOnHours = static_cast<std::int64_t>(std::min(r.powerOnHours, maxI64));
    // An NVMe data unit is 1000 blocks of 512 bytes, so 2,000,000 units are 1.024 TB in decimal
    // terabytes.
    s.terabytesWritten = static_cast<double>(r.dataUnitsWritten) * 512000.0 / 1e12;
    s.unsafeShutdowns = static_cast<std::int64_t>(std::min(r.unsafeShutdowns, maxI64));
    // Any bit set in the critical warning field counts as a warning; which one it was is not kept.
    s.hasWarning = r.criticalWarning != 0;
    return s;
}

std::optional<NVMeSMART> HardwareProfileService::nvmeSMART() const {
    auto log = NvmeDevices(root_).readSmartLog();
    if (!log) return std::nullopt;
    return nvmeSMARTFromLog(*log);
}

} // namespace ovra
