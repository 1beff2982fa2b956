/*
 * Builds machine snapshots from proc and sysfs files below a root, the sensors, the power supplies
 * and the hardware service, and measures CPU frequency on a path of its own. A call to reading()
 * returns the last snapshot if it is recent enough, else it holds readLock_ and runs read(), which
 * calls the sample methods in turn. CPU shares and transfer rates are differences between
 * successive reads, so they need an earlier read as baseline. stateLock_ guards those baselines
 * and the frequency cache; lastLock_ guards the last snapshot, so recent answers need not wait for
 * a running read.
 */
#include "infrastructure/monitoring/LiveMetricsSampler.h"

#include "common/Paths.h"
#include "common/Text.h"
#include "design/locale/Localization.h"
#include "domain/FileSystemService.h"
#include "platform/kernel/CpuFreq.h"
#include "platform/kernel/KeptFile.h"
#include "platform/kernel/MemoryUse.h"
#include "platform/kernel/SysFiles.h"
#include "platform/network/NetDevCounters.h"
#include "platform/network/NetLinkInfo.h"
#include "sensors/ClusterFrequency.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <thread>
#include <unistd.h>

namespace ovra {

namespace {
// Stands in when meminfo gives no usable MemTotal; 0 means that sysconf could not tell either.
std::int64_t physicalMemory() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long size = ::sysconf(_SC_PAGESIZE);
    return pages > 0 && size > 0 ? static_cast<std::int64_t>(pages) * size : 0;
}

// A missing key reads as 0. Where absence must stay distinct from 0, as for MemAvailable, look the
// key up with find instead.
std::int64_t key(const std::map<std::string, std::int64_t>& m, const char* k) {
    auto it = m.find(k);
    return it == m.end() ? 0 : it->second;
}
} // namespace

// The lambda shares ownership of the service, so it lives as long as a copy of these options does.
// A null service leaves volume empty, and the constructor then fills in volumeSpace.
LiveMetricsSampler::Options LiveMetricsSampler::Options::withFileSystem(std::shared_ptr<FileSystemService> fs) {
    Options o;
    if (fs)
        o.volume = [fs](const std::filesystem::path& p) -> std::optional<VolumeSpace> {
            auto c = fs->volumeCapacity(p);
            if (!c) return std::nullopt;
            return VolumeSpace{c->total, c->free, c->available};
        };
    return o;
}

// Holds the proc files that read() goes back to on each sample, together with what was learned
// about disk names. It has no lock of its own: reading() calls read() with readLock_ held.
struct LiveMetricsSampler::Files {
    explicit Files(const std::filesystem::path& root)
        : stat(sysfiles::under(root, "/proc/stat")),
          meminfo(sysfiles::under(root, "/proc/meminfo")),
          vmstat(sysfiles::under(root, "/proc/vmstat")),
          netDev(sysfiles::under(root, "/proc/net/dev")),
          diskstats(sysfiles::under(root, "/proc/diskstats")),
          loadavg(sysfiles::under(root, "/proc/loadavg"), 64u << 10),
          uptime(sysfiles::under(root, "/proc/uptime"), 64u << 10),
          pressure(sysfiles::under(root, "/proc/pressure/memory")) {}
    KeptFile stat, meminfo, vmstat, netDev, diskstats, loadavg, uptime, pressure;
    // Whether a disk name of diskstats is a whole disk: a name keeps its kind while it is listed.
    std::map<std::string, bool, std::less<>> wholeDisk;
};

LiveMetricsSampler::LiveMetricsSampler() : LiveMetricsSampler(Options{}) {}

// Defined here because destroying the unique_ptr needs the complete Files type.
LiveMetricsSampler::~LiveMetricsSampler() = default;

// The clock lambdas capture this, so the sampler must stay at one address, and a SensorReader made
// here must not be read after the sampler is gone. The members are built from options_, which
// therefore has to be initialized before them.
LiveMetricsSampler::LiveMetricsSampler(Options options)
    : options_(std::move(options)),
      proc_(options_.root),
      files_(std::make_unique<Files>(options_.root)),
      // The option's clock is read when they ask for it, after the body below has filled it in.
      power_(options_.root, [this] { return options_.clock(); }),
      thermal_(options_.root, [this] { return options_.clock(); }),
      sensors_(options_.sensors ? options_.sensors
                                : std::make_shared<SensorReader>(options_.root, [this] { return options_.clock(); })),
      hardware_(options_.hardware ? options_.hardware : std::make_shared<HardwareProfileService>(options_.root)) {
    if (!options_.volume) options_.volume = volumeSpace;
    if (!options_.clock) options_.clock = [] { return Clock::now(); };
    if (options_.home.empty()) options_.home = homeFolder();
    // If sysconf fails too, the size stays 0 and sampleMemory leaves the paging figures out.
    if (options_.pageSize <= 0) options_.pageSize = std::max<long>(::sysconf(_SC_PAGESIZE), 0);
}

// A recentEnough of zero or less forces a new read, which also moves the baselines that the next
// rates are measured from.
SystemSnapshot LiveMetricsSampler::sample(Clock::duration recentEnough) { return reading(recentEnough).snapshot; }

// Checks the last reading twice, before and after waiting for readLock_, so callers that arrive
// together can share one read. With newerThan set, a reading taken at or before that time is
// refused even if it is recent.
LiveMetricsSampler::Reading LiveMetricsSampler::reading(Clock::duration recentEnough,
                                                        std::optional<Clock::time_point> newerThan) {
    // Taken before any waiting and used as the time stamp of a new reading, so the stamp never
    // makes the data look newer than it is.
    const auto asked = options_.clock();
    const auto recent = [&]() -> std::optional<Reading> {
        std::lock_guard last(lastLock_);
        if (recentEnough <= Clock::duration::zero() || !lastAt_ || (newerThan && *lastAt_ <= *newerThan)) return std::nullopt;
        const auto age = asked - *lastAt_;
        // With recentEnough at 1 s, a call at 10.0 s accepts a reading stamped 9.4 s but not one
        // stamped 9.0 s. A negative age, from a reading asked for later than this call, is refused
        // as well.
        if (age < Clock::duration::zero() || age >= recentEnough) return std::nullopt;
        return Reading{last_, *lastAt_};
    };
    if (auto r = recent()) return *r;
    // One read at a time: the files and disk names in files_ rely on it, and overlapping reads
    // would shorten each other's measuring intervals. This lock is taken before lastLock_ and
    // stateLock_, never after them.
    std::lock_guard reading(readLock_);
    // A reading that ended while this call waited answers as well.
    if (auto r = recent()) return *r;
    Reading fresh{read(), asked};
    std::lock_guard last(lastLock_);
    last_ = fresh.snapshot;
    lastAt_ = asked;
    return fresh;
}

SystemSnapshot LiveMetricsSampler::read() {
    SystemSnapshot s;
    // One text of /proc/stat feeds both the total and the per-core shares, so they describe the
    // same moment.
    const auto statText = files_->stat.read();
    const auto stat = statText ? ProcFs::parseCpuStat(*statText) : std::nullopt;
    const auto shares = sampleCPU(stat);
    s.cpuUsage = shares.usage;
    s.cpuUser = shares.user;
    s.cpuSystem = shares.system;
    s.perCore = samplePerCore(stat);
    sampleMemory(s);
    sampleNetwork(s);
    std::tie(s.diskReadBytesPerSec, s.diskWriteBytesPerSec) = sampleDiskIO();
    const auto loadText = files_->loadavg.read();
    if (auto load = loadText ? ProcFs::parseLoadAverage(*loadText) : std::nullopt) {
        s.load1 = load->one;
        s.load5 = load->five;
        s.load15 = load->fifteen;
    }
    // When the volume cannot be read, the snapshot keeps its default disk value.
    if (auto vol = options_.volume(options_.home)) s.disk = VolumeCapacity(vol->total, vol->free, vol->available);
    s.gpuUsage = sampleGPU();
    const auto temps = sensors_->summary();
    s.cpuTemp = temps.cpu;
    s.gpuTemp = temps.gpu;
    batteryStatus(s);
    const auto pressure = files_->pressure.read();
    s.memoryPressure = pressure ? ProcFs::parsePressure(*pressure) : std::nullopt;
    // States other than 1, 2 and 3 count as nominal, while no state at all leaves the snapshot's
    // default in place.
    if (const auto state = thermal_.state()) {
        switch (*state) {
        case 1: s.thermal = ThermalLevel::fair; break;
        case 2: s.thermal = ThermalLevel::serious; break;
        case 3: s.thermal = ThermalLevel::critical; break;
        default: s.thermal = ThermalLevel::nominal; break;
        }
    }
    s.fanRPM = sensors_->fanRPM();
    const auto uptime = files_->uptime.read();
    s.uptime = uptime ? ProcFs::parseUptime(*uptime) : std::nullopt;
    return s;
}

// Splits the time since the previous read into shares. If user grew by 20, system by 10 and idle
// by 70, usage is 0.3, user 0.2 and system 0.1; nice time counts as user. The first call only
// stores the baseline and returns the default shares, and a failed read leaves the baseline alone
// so that the next one covers the longer interval.
LiveMetricsSampler::CpuShares LiveMetricsSampler::sampleCPU(const std::optional<CpuStat>& stat) {
    if (!stat) return {};
    const CpuTicks now = stat->total;
    std::optional<CpuTicks> prev;
    {
        std::lock_guard g(stateLock_);
        prev = prevCPU_;
        prevCPU_ = now;
    }
    if (!prev) return {};
    // Converting before subtracting makes a counter that went back give a negative number, which
    // is clamped below, instead of a huge unsigned one.
    auto d = [](std::uint64_t a, std::uint64_t b) { return static_cast<double>(a) - static_cast<double>(b); };
    const double dUser = d(now.user, prev->user), dSystem = d(now.system, prev->system);
    const double dIdle = d(now.idle, prev->idle), dNice = d(now.nice, prev->nice);
    const double busy = std::max(dUser + dSystem + dNice, 0.0);
    const double idle = std::max(dIdle, 0.0);
    const double total = busy + idle;
    // Two reads within one clock tick can show no elapsed time; this avoids dividing by zero.
    if (!(total > 0)) return {};
    return {busy / total, (dUser + dNice) / total, dSystem / total};
}

// Returns one busy share per core in the order of the stat lines, all 0 on the first read. Cores
// are matched by index, so when their number changes the old baseline cannot be used: the result
// is zeros and the new counters become the baseline.
std::vector<double> LiveMetricsSampler::samplePerCore(const std::optional<CpuStat>& stat) {
    if (!stat || stat->perCore.empty()) return {};
    const auto& now = stat->perCore;
    std::vector<double> out(now.size(), 0.0);
    std::lock_guard g(stateLock_);
    if (prevPerCore_ && prevPerCore_->size() == now.size()) {
        // 64-bit counters do not wrap; one that went back (a CPU that went offline and came
        // back) counts no time rather than a bogus huge interval.
        auto d = [](std::uint64_t a, std::uint64_t b) { return a >= b ? static_cast<double>(a - b) : 0.0; };
        for (std::size_t i = 0; i < now.size(); ++i) {
            const auto& p = (*prevPerCore_)[i];
            const double busy = d(now[i].user, p.user) + d(now[i].system, p.system) + d(now[i].nice, p.nice);
            const double total = busy + d(now[i].idle, p.idle);
            out[i] = total > 0 ? std::min(busy / total, 1.0) : 0.0;
        }
    }
    prevPerCore_ = now;
    return out;
}

// Fills the memory, swap and paging figures. Without meminfo just the total is set, from sysconf;
// paging comes from vmstat and does not depend on it.
void LiveMetricsSampler::sampleMemory(SystemSnapshot& s) {
    const auto memText = files_->meminfo.read();
    const auto mem = memText ? ProcFs::parseMemInfo(*memText) : std::nullopt;
    s.memoryTotal = mem && key(*mem, "MemTotal") > 0 ? key(*mem, "MemTotal") : physicalMemory();
    if (mem) {
        const auto& m = *mem;
        const MemoryUse use = memoryUse(m);
        s.memoryApp = use.app;
        s.memoryWired = use.wired;
        s.memoryCompressed = use.compressed;
        s.memoryOther = use.other;
        s.memoryCached = use.cached;
        s.memoryUsed = use.used();
        s.swapTotal = key(m, "SwapTotal");
        // Clamped so that a SwapFree above SwapTotal cannot give negative use.
        s.swapUsed = std::max<std::int64_t>(key(m, "SwapTotal") - key(m, "SwapFree"), 0);
        // A kernel that does not report MemAvailable leaves the figure unknown rather than 0. The
        // cap keeps it from exceeding the total shown beside it.
        if (const auto it = m.find("MemAvailable"); it != m.end()) s.memoryAvailable = std::min(it->second, s.memoryTotal);
    }
    const auto vmstat = files_->vmstat.read();
    if (auto paging = vmstat ? ProcFs::parseSwapPaging(*vmstat) : std::nullopt; paging && options_.pageSize > 0) {
        constexpr auto most = std::numeric_limits<std::int64_t>::max();
        const auto bytes = [&](std::int64_t pages) {
            // Compares by division because the product itself could overflow. With 4096-byte
            // pages, 10 pages give 40960 bytes, and a count too large for int64 stops at its
            // maximum.
            return pages > most / options_.pageSize ? most : pages * options_.pageSize;
        };
        s.pageIns = bytes(paging->first);
        s.pageOuts = bytes(paging->second);
    }
}

// Judges an interface by the start of its name: "tun" covers tun0, and "br-" covers br-lan but not
// br0. countsTowardRates uses it only when sysfs has no entry for the name.
bool LiveMetricsSampler::includeInterface(std::string_view name) {
    static constexpr std::string_view excluded[] = {"lo",   "docker", "veth",   "br-", "virbr", "tun", "tap",  "wg", "utun",
                                                    "awdl", "llw",    "bridge", "gif", "stf",   "ap",  "anpi", "XHC"};
    if (name.empty()) return false;
    for (auto p : excluded)
        if (startsWith(name, p)) return false;
    return true;
}

bool LiveMetricsSampler::countsTowardRates(const std::filesystem::path& root, const std::string& name) {
    // The name becomes a path element below, so one that could lead out of the net folder is
    // refused.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) return false;
    std::error_code ec;
    // Entries in this folder are symbolic links. symlink_status asks about the link itself, so one
    // whose target is missing below the root still counts as present.
    if (!std::filesystem::exists(std::filesystem::symlink_status(sysfiles::under(root, "/sys/class/net") / name, ec)))
        return includeInterface(name);
    // Virtual links are left out of the machine's totals because their traffic usually passes
    // through a physical link too and would be counted twice.
    const NetLinkInfo link = readNetLinkInfo(root, name);
    return !link.isVirtual && link.kind != NetLinkKind::loopback;
}

void LiveMetricsSampler::sampleNetwork(SystemSnapshot& s) {
    const auto netDev = files_->netDev.read();
    auto ifaces = netDev ? parseNetDev(*netDev) : std::nullopt;
    // A failed read keeps the baseline, so the next good read measures the whole interval.
    if (!ifaces) return;
    // The kind of a link does not change while its name stays: sysfs is read once per name.
    std::map<std::string, bool> known;
    {
        std::lock_guard g(stateLock_);
        // Copied so that the sysfs reads below run without holding stateLock_.
        known = counted_;
    }
    std::map<std::string, bool> counted;
    RateMeter::Reading now;
    for (const auto& [name, bytes] : *ifaces) {
        const auto it = known.find(name);
        // The map is rebuilt from the names listed now, so a vanished interface is forgotten and
        // its kind is looked up afresh if it returns.
        counted[name] = it != known.end() ? it->second : countsTowardRates(options_.root, name);
        now[name] = {bytes.received, bytes.sent};
    }
    const auto t = options_.clock();
    std::optional<RateMeter::Rates> rates;
    {
        std::lock_guard g(stateLock_);
        counted_ = counted;
        // The meter gets all interfaces, including uncounted ones, because their own rates are
        // shown as well.
        rates = netMeter_.take(now, t);
    }
    // Each interface's rates and the machine's, which are the counted ones' sums: one reading.
    for (const auto& [name, counts] : counted) {
        InterfaceRates& r = s.netInterfaces[name];
        r.counted = counts;
        // Without rates the interface still appears in the snapshot with its counted flag, and its
        // rates keep their defaults.
        if (!rates) continue;
        const auto rate = rates->find(name);
        if (rate == rates->end()) continue;
        r.down = rate->second.in;
        r.up = rate->second.out;
        if (!counts) continue;
        s.netDownBytesPerSec += r.down;
        s.netUpBytesPerSec += r.up;
    }
}

// Sums the read and write rates of whole disks. Partitions are filtered out because their
// transfers are also in their disk's counters. Returns zeros when the file cannot be read or lists
// no whole disk, and in both cases the meter's baseline stays as it was.
std::pair<double, double> LiveMetricsSampler::sampleDiskIO() {
    const auto text = files_->diskstats.read();
    if (!text) return {0, 0};
    auto& known = files_->wholeDisk;
    std::map<std::string, bool, std::less<>> listed;
    const auto disks = ProcFs::parseDiskStats(*text, [&](const std::string& name) {
        const auto it = known.find(name);
        // The answer is remembered while the name stays listed, which saves asking proc_ about
        // each name on each sample.
        const bool whole = it != known.end() ? it->second : proc_.isWholeDisk(name);
        listed.emplace(name, whole);
        return whole;
    });
    // Names no longer listed are forgotten: a disk that comes back is looked at again.
    known = std::move(listed);
    if (disks.empty()) return {0, 0};
    RateMeter::Reading now;
    for (const auto& d : disks) now[d.name] = {d.read, d.written};
    const auto t = options_.clock();
    std::lock_guard g(stateLock_);
    const auto r = diskMeter_.takeTotal(now, t);
    return {r.in, r.out};
}

// Returns the accelerator's use as a smoothed fraction from 0 to 1, or nothing when there is no
// reading.
std::optional<double> LiveMetricsSampler::sampleGPU() {
    const auto u = hardware_->acceleratorPerformance().utilization;
    std::lock_guard g(stateLock_);
    if (!u) {
        // Forgetting the average makes the next reading start from its own value instead of
        // blending with one from before the gap.
        gpuEMA_.reset();
        return std::nullopt;
    }
    double v = *u / 100.0;
    if (!(v > 0)) v = 0; // NaN and negatives
    v = std::min(v, 1.0);
    // The new value weighs 0.35: after an average of 0.20, a reading of 80% gives 0.28 + 0.13 =
    // 0.41. The first reading is taken as it is.
    const double next = gpuEMA_ ? 0.35 * v + 0.65 * *gpuEMA_ : v;
    gpuEMA_ = next;
    return next;
}

// Makes two passes because the supplies may come in any order: external sources must be known
// before the battery's own status is considered.
void LiveMetricsSampler::batteryStatus(SystemSnapshot& s) {
    const auto supplies = power_.read();
    bool sawExternal = false;
    for (const auto& p : supplies) {
        if (!p.isExternalSource() || !p.online) continue;
        // Set for an external source that reports itself offline too. Its word then stands, and
        // the battery status is not consulted.
        sawExternal = true;
        if (*p.online) s.batteryCharging = true;
    }
    for (const auto& p : supplies) {
        if (!p.isSystemBattery()) continue;
        // "Full" and "Not charging" count as well, so the flag means running on external power
        // rather than current flowing into the battery.
        if (!sawExternal) s.batteryCharging = p.status == "Charging" || p.status == "Full" || p.status == "Not charging";
        // Prefers the kernel's own percentage, then energy, then charge. Now and full come from
        // the same pair so that their units cancel: 30 of 40 gives 75.
        std::optional<double> current, maximum;
        if (p.capacity) {
            current = static_cast<double>(*p.capacity);
            maximum = 100.0;
        } else if (p.energyNow && p.energyFull) {
            current = static_cast<double>(*p.energyNow);
            maximum = static_cast<double>(*p.energyFull);
        } else if (p.chargeNow && p.chargeFull) {
            current = static_cast<double>(*p.chargeNow);
            maximum = static_cast<double>(*p.chargeFull);
        }
        if (current && maximum && *maximum > 0) s.batteryPercent = static_cast<int>(std::lround(*current / *maximum * 100.0));
        break; // the first battery speaks for the machine
    }
}

MachineInfo LiveMetricsSampler::machineInfo() {
    const auto p = hardware_->staticProfile();
    MachineInfo m;
    m.model = p.marketingName;
    m.chip = p.chip;
    m.operatingSystem = p.operatingSystem;
    m.memory = p.memoryDescription;
    m.cores = static_cast<int>(p.totalCores);
    m.performanceCores = static_cast<int>(p.performanceCores);
    m.efficiencyCores = static_cast<int>(p.efficiencyCores);
    m.coreClusters = hardware_->cpuClusterTypes();
    // An unknown uptime is shown as zero minutes.
    m.uptime = formatUptime(proc_.uptimeSeconds().value_or(0));
    return m;
}

// Shows the two largest units and cuts off the rest: 90061 seconds give 1 day 1 hour, 3720 give 1
// hour 2 minutes, and 59 give 0 minutes. Negative input counts as 0.
std::string LiveMetricsSampler::formatUptime(double seconds) {
    const auto s = static_cast<std::int64_t>(std::max(0.0, seconds));
    const auto days = s / 86400, hours = (s % 86400) / 3600, minutes = (s % 3600) / 60;
    if (s >= 86400) return oLocF("%d 天 %d 小时", {days, hours});
    if (s >= 3600) return oLocF("%d 小时 %d 分", {hours, minutes});
    return oLocF("%d 分", {minutes});
}

// Answers from the last measurement if it is younger than recentEnough, then from the remembered
// absence of frequency files, and only then measures. The absence check applies even when
// recentEnough is zero.
std::optional<CpuFrequencyPair> LiveMetricsSampler::cpuFrequency(Clock::duration recentEnough) {
    const auto asked = options_.clock();
    if (recentEnough > Clock::duration::zero()) {
        std::lock_guard g(stateLock_);
        if (lastFrequencyAt_) {
            const auto age = asked - *lastFrequencyAt_;
            // This may return a remembered empty result, as failed measurements are cached too.
            if (age >= Clock::duration::zero() && age < recentEnough) return lastFrequency_;
        }
    }
    {
        // No frequency files a moment ago: none now, without looking for each CPU's again.
        std::lock_guard g(stateLock_);
        // The second bound ignores the remembered absence if the clock now reads earlier than when
        // it was noted.
        if (noFrequencyUntil_ && asked < *noFrequencyUntil_ && asked >= *noFrequencyUntil_ - frequencyAbsentRecheck)
            return std::nullopt;
    }
    // Runs without stateLock_ because it can sleep, and holding the lock would stall the samplers.
    // Two callers can therefore measure at once, and the later one to finish sets the cache.
    auto measured = measureFrequency();
    std::lock_guard g(stateLock_);
    lastFrequencyAt_ = asked;
    lastFrequency_ = measured;
    if (measured)
        noFrequencyUntil_.reset();
    else
        noFrequencyUntil_ = asked + frequencyAbsentRecheck;
    return measured;
}

// Compares the time each CPU spent at each frequency before and after a short window, and falls
// back to the current frequencies for a cluster where that yields nothing. Both clusters are
// captured before the single wait, so they share it.
std::optional<CpuFrequencyPair> LiveMetricsSampler::measureFrequency() {
    CpuFreq freq(options_.root);
    const auto clusters = hardware_->cpuClusters();
    using Table = std::map<std::uint64_t, std::uint64_t>; // kHz -> time
    // CPUs without a time table are left out, so an empty map means that the cluster has no
    // residencies.
    auto snapshot = [&](const std::vector<int>& cpus) {
        std::map<int, Table> t;
        for (int cpu : cpus)
            if (auto states = freq.timeInState(cpu))
                for (auto [khz, time] : *states) t[cpu][khz] = time;
        return t;
    };
    auto before = snapshot(clusters.performance);
    auto beforeE = snapshot(clusters.efficiency);
    // Without any table there is nothing to compare later, so the wait is skipped.
    const bool residencies = !before.empty() || !beforeE.empty();
    if (residencies) {
        // A supplied callback replaces the sleep and has to let the residency counters advance
        // itself.
        if (options_.frequencyWindow)
            options_.frequencyWindow();
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(90));
    }
    auto measure = [&](const std::vector<int>& cpus, const std::map<int, Table>& first) -> std::optional<double> {
        if (!first.empty()) {
            // State s >= 1 runs at table entry s - 1: the cluster's frequencies ascending.
            std::map<std::uint64_t, std::int64_t> delta;
            for (const auto& [cpu, table] : snapshot(cpus)) {
                auto old = first.find(cpu);
                // A CPU that appeared during the window has no starting point, so its whole
                // history must not be counted as part of it.
                if (old == first.end()) continue;
                for (auto [khz, time] : table) {
                    auto o = old->second.find(khz);
                    // A counter that went back is skipped, as the unsigned difference would wrap.
                    // Times at the same frequency are added up over the cluster's CPUs.
                    if (o != old->second.end() && time >= o->second) delta[khz] += static_cast<std::int64_t>(time - o->second);
                }
            }
            std::vector<double> tableMHz;
            // The leading 0 fills state 0, which has no table entry. Deltas of 30 at 1200000 kHz
            // and 10 at 2400000 kHz give tableMHz {1200, 2400} and res {0, 30, 10}.
            std::vector<std::int64_t> res{0};
            for (auto [khz, d] : delta) {
                // Skips both lists together, which keeps res one entry longer than tableMHz.
                if (khz == 0) continue;
                tableMHz.push_back(static_cast<double>(khz) / 1000.0);
                res.push_back(d);
            }
            sensors::ResidencyAccumulator acc;
            acc.add(res);
            const double mhz = sensors::clusterFrequency(tableMHz, acc);
            if (mhz > 0) return mhz;
        }
        // Without residencies (or a window too short to see any), the current frequencies.
        double sum = 0;
        // Counts just the CPUs that report a frequency, so silent ones do not pull the mean down:
        // 1800 and 2200 MHz give 2000 however many others are silent.
        int n = 0;
        for (int cpu : cpus)
            if (auto k = freq.currentKHz(cpu)) {
                sum += static_cast<double>(*k) / 1000.0;
                ++n;
            }
        if (n == 0 || !(sum > 0)) return std::nullopt;
        return sum / n;
    };
    CpuFrequencyPair pair{measure(clusters.performance, before), measure(clusters.efficiency, beforeE)};
    // One known cluster is enough for a result. With neither, the empty return makes cpuFrequency
    // hold off further attempts for frequencyAbsentRecheck.
    if (pair.performance || pair.efficiency) return pair;
    return std::nullopt;
}

} // namespace ovra
