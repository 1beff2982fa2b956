/*
 * Collects one set of machine figures into labelled lines and prints them as tab-separated text.
 * Memory and paging come from a single sample of a temporary LiveMetricsSampler, while network
 * counters, temperatures and disks are read directly below the same root. A figure that could not
 * be read keeps its line with no value, which the formatter prints as a dash. Figures that need
 * two samples, such as rates and CPU shares, are not reported.
 */
#include "infrastructure/monitoring/FigureReport.h"

#include "common/Format.h"
#include "common/Text.h"
#include "infrastructure/hardware/HardwareProfileService.h"
#include "infrastructure/monitoring/LiveMetricsSampler.h"
#include "infrastructure/monitoring/SensorReader.h"
#include "platform/kernel/BlockDisk.h"
#include "platform/kernel/SysFiles.h"
#include "platform/network/NetDevCounters.h"

#include <algorithm>
#include <cmath>
#include <unistd.h>

namespace ovra {

namespace {

// Keeps an unknown count unknown instead of turning it into 0.
std::optional<double> bytes(std::optional<std::int64_t> v) {
    return v ? std::optional<double>(static_cast<double>(*v)) : std::nullopt;
}

// The switch has no default, so a compiler can warn when a new DiskBus value lacks a name; a value
// outside the enum still ends at "other".
const char* busName(DiskBus bus) {
    switch (bus) {
    case DiskBus::nvme: return "nvme";
    case DiskBus::ata: return "sata";
    case DiskBus::usb: return "usb";
    case DiskBus::virtio: return "virtio";
    case DiskBus::mmc: return "mmc";
    case DiskBus::scsi: return "scsi";
    case DiskBus::other: break;
    }
    return "other";
}

} // namespace

std::vector<FigureLine> figureReport(const FigureReportOptions& options) {
    std::vector<FigureLine> out;
    LiveMetricsSampler::Options o;
    o.root = options.root;
    o.home = options.root;
    // The report has no disk space figure, so this stub spares the sampler a query of the mounted
    // file system. Setting home likewise avoids looking up the user's folder.
    o.volume = [](const std::filesystem::path&) { return std::optional<VolumeSpace>(); };
    o.pageSize = options.pageSize;
    LiveMetricsSampler sampler(o);
    const SystemSnapshot s = sampler.sample();
    // Must equal the page size the sampler multiplied by, so that the division below gives the
    // kernel's page count back: 10 pages of 4096 bytes arrive as 40960 and print as 10. The lower
    // bound of 1 avoids dividing by zero when sysconf fails.
    const double page = static_cast<double>(options.pageSize > 0 ? options.pageSize : std::max<long>(::sysconf(_SC_PAGESIZE), 1));

    // free -b: "total", "available", "used" (total minus available); the swap line's "used".
    out.push_back({"memory", "total", static_cast<double>(s.memoryTotal), {}});
    out.push_back({"memory", "available", bytes(s.memoryAvailable), {}});
    out.push_back({"memory", "used", static_cast<double>(s.memoryUsed), {}});
    out.push_back({"memory", "cached", static_cast<double>(s.memoryCached), {}});
    out.push_back({"memory", "swap.total", static_cast<double>(s.swapTotal), {}});
    out.push_back({"memory", "swap.used", static_cast<double>(s.swapUsed), {}});
    // vmstat -s: "pages swapped in", "pages swapped out".
    out.push_back(
        {"paging", "pswpin", s.pageIns ? std::optional<double>(static_cast<double>(*s.pageIns) / page) : std::nullopt, {}});
    out.push_back(
        {"paging", "pswpout", s.pageOuts ? std::optional<double>(static_cast<double>(*s.pageOuts) / page) : std::nullopt, {}});
    out.push_back({"memory", "pressure", s.memoryPressure ? std::optional<double>(*s.memoryPressure) : std::nullopt,
                   s.memoryPressureLabel()});
    // ip -s link: RX and TX bytes.
    if (const auto counters = readNetDevCounters(options.root))
        for (const auto& [name, c] : *counters) {
            out.push_back({"network", name + ".rx", static_cast<double>(c.received), {}});
            out.push_back({"network", name + ".tx", static_cast<double>(c.sent), {}});
        }
    // /sys/class/hwmon: every temperature as the sensor list shows it.
    SensorReader sensors(options.root);
    // A sensor without a reading is still listed, so its absence from the values can be seen.
    for (const auto& t : sensors.temperatures())
        out.push_back({"hwmon", t.id, t.hasValue() ? std::optional<double>(t.celsius) : std::nullopt, {}});
    // lsblk -d: ROTA, TRAN and MODEL of every whole disk, and what the hardware page calls it.
    for (const auto& name : sysfiles::listNames(sysfiles::under(options.root, "/sys/block"))) {
        // These are backed by files or memory rather than by a drive of their own.
        if (startsWith(name, "loop") || startsWith(name, "ram") || startsWith(name, "zram")) continue;
        const auto disk = BlockDisk::read(options.root, name);
        if (!disk) continue;
        // The value is 1 for a spinning disk, 0 for one that is not, and none when unknown; the
        // bus name shares the line as its text.
        out.push_back({"disk", name + ".rotational",
                       disk->rotational ? std::optional<double>(*disk->rotational ? 1 : 0) : std::nullopt, busName(disk->bus)});
        out.push_back({"disk", name + ".model", std::nullopt, HardwareProfileService::internalDiskModel(disk, std::nullopt)});
    }
    return out;
}

std::string formatFigureReport(const std::vector<FigureLine>& lines) {
    std::string out;
    for (const auto& l : lines) {
        // Whole values below 9e15 in size print as integers and others with three decimals, so 45
        // stays 45 and 45.5 becomes 45.500.
        std::string value = "—";
        if (l.value)
            value = *l.value == static_cast<double>(static_cast<std::int64_t>(*l.value)) && std::abs(*l.value) < 9e15
                        ? formatInt(static_cast<std::int64_t>(*l.value))
                        : formatFixed(*l.value, 3);
        // The text column is left out together with its tab when empty, so a line has three or
        // four columns.
        out += l.section + "\t" + l.name + "\t" + value + (l.text.empty() ? "" : "\t" + l.text) + "\n";
    }
    return out;
}

} // namespace ovra
