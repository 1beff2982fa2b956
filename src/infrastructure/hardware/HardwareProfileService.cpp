/*
 * Describes the machine (model name, chip, memory, cores, operating system) from kernel and system
 * files under an injectable root, going from one source to the next until one gives a value.
 * staticProfile runs the private readers in turn and keeps the assembled result; the cluster list
 * has a cache of its own, shared by the profile and cpuClusterTypes. Files are read with the lock
 * released, so simultaneous first calls may each do the reading. Graphics load is handled apart
 * from this: the cards are found once, but their figures are read on every call and not cached.
 */
#include "infrastructure/hardware/HardwareProfileService.h"

#include "common/Format.h"
#include "common/KeyValueFile.h"
#include "common/Text.h"
#include "design/locale/Localization.h"
#include "platform/kernel/CpuFreq.h"
#include "platform/kernel/DrmDevices.h"
#include "platform/kernel/ProcFs.h"
#include "platform/kernel/SysFiles.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <sys/utsname.h>
#include <thread>
#include <unistd.h>

namespace ovra {

using namespace sysfiles;

// An empty reader, such as a null function passed by the caller, is replaced by volumeSpace, so
// volume_ is callable once the object is built.
HardwareProfileService::HardwareProfileService(std::filesystem::path root, VolumeReader volume)
    : root_(std::move(root)), volume_(volume ? std::move(volume) : VolumeReader(volumeSpace)) {}

HardwareProfileService::~HardwareProfileService() = default;

std::filesystem::path HardwareProfileService::sys(std::string_view absolute) const { return under(root_, absolute); }

std::string HardwareProfileService::friendlyModel(const std::string& id) {
    // The first match wins, so longer patterns must stand before those they contain.
    // "MacBookPro18,3" also contains "MacBook" and "Mac"; with "Mac" first it would be shown as
    // plain "Mac".
    static const std::pair<const char*, const char*> rules[] = {
        {"MacBookPro", "MacBook Pro"}, {"MacBookAir", "MacBook Air"}, {"MacBook", "MacBook"}, {"Macmini", "Mac mini"},
        {"MacStudio", "Mac Studio"},   {"MacPro", "Mac Pro"},         {"iMac", "iMac"},       {"Mac", "Mac"},
    };
    for (const auto& [pattern, name] : rules)
        if (id.find(pattern) != std::string::npos) return name;
    return id.empty() ? "Mac" : id;
}

std::string HardwareProfileService::memoryText(std::int64_t bytes) {
    // The divisor is 2^30, so the figure is in GiB although it is labelled GB. 8254390272 bytes
    // are 7.6875 GiB, which rounds to "8 GB"; rounding hides the share missing from a MemTotal
    // figure.
    const double gib = static_cast<double>(bytes) / 1073741824.0;
    return formatInt(static_cast<std::int64_t>(std::llround(gib))) + " GB";
}

namespace {
// Strips NUL, space and line feed at both ends, as device-tree strings carry them.
std::string trimDeviceTree(std::string s) {
    auto strip = [](char c) { return c == '\0' || c == ' ' || c == '\n'; };
    while (!s.empty() && strip(s.back())) s.pop_back();
    std::size_t i = 0;
    while (i < s.size() && strip(s[i])) ++i;
    return s.substr(i);
}

// Vendors fill DMI fields they do not use with placeholders.
bool isPlaceholder(const std::string& v) {
    const std::string l = asciiLower(v);
    // Only "to be filled" is searched for inside the text, as it comes with varying endings. The
    // others must be the whole value, so a real name that merely contains "oem" or "none" is kept.
    return l.empty() || l.find("to be filled") != std::string::npos || l == "system product name" || l == "default string" ||
           l == "none" || l == "not specified" || l == "system version" || l == "o.e.m." || l == "oem";
}
} // namespace

std::optional<std::string> HardwareProfileService::deviceTreeModel() const {
    auto raw = readSmall(sys("/sys/firmware/devicetree/base/model"), 4096);
    // Text that is not valid UTF-8 is refused as a whole instead of being repaired, and
    // staticProfile then turns to the DMI name.
    if (!raw || !isValidUtf8(*raw)) return std::nullopt;
    return trimDeviceTree(*raw);
}

// Joins the vendor's short name and the product without saying the vendor twice. "Dell Inc." with
// "XPS 13" gives "Dell XPS 13", while "HP" with "HP EliteBook" returns the product as it stands.
// The result is empty when no usable product text exists, which tells staticProfile to try the
// identifier rules.
std::string HardwareProfileService::dmiMarketingName() const {
    auto read = [&](const char* name) {
        auto v = readLine(sys(std::string("/sys/class/dmi/id/") + name));
        // Unreadable fields and placeholders both become empty text, so the steps below need to
        // test only for emptiness.
        return v && !isPlaceholder(*v) ? sanitizeUtf8(*v) : std::string();
    };
    const std::string vendor = read("sys_vendor");
    const std::string product = read("product_name");
    const std::string version = read("product_version");
    // Some vendors keep the marketing name in the version field and a part number in the name.
    std::string name = product;
    if (asciiLower(vendor) == "lenovo" && !version.empty()) name = version;
    if (name.empty()) return {};
    if (vendor.empty() || startsWith(asciiLower(name), asciiLower(vendor))) return name;
    static const std::map<std::string, std::string> shortVendors = {{"lenovo", "Lenovo"},
                                                                    {"dell inc.", "Dell"},
                                                                    {"hp", "HP"},
                                                                    {"hewlett-packard", "HP"},
                                                                    {"asustek computer inc.", "ASUS"},
                                                                    {"micro-star international co., ltd.", "MSI"},
                                                                    {"framework", "Framework"},
                                                                    {"qemu", "QEMU"},
                                                                    {"innotek gmbh", "VirtualBox"}};
    auto it = shortVendors.find(asciiLower(vendor));
    const std::string v = it != shortVendors.end() ? it->second : vendor;
    // The check is repeated with the short name because the full one may not match: "Dell Pro"
    // does not begin with "dell inc." but does begin with "dell".
    if (startsWith(asciiLower(name), asciiLower(v))) return name;
    return v + " " + name;
}

// Multiplies the block size by the number of online blocks. A size text of "8000000" is
// hexadecimal for 134217728 bytes (128 MiB), so 128 online blocks make 16 GiB. If either factor is
// missing or zero, MemTotal is used, and 0 is returned when that is absent too.
std::int64_t HardwareProfileService::installedMemory() const {
    // Online memory blocks count the installed RAM more closely than MemTotal, which lacks
    // what the firmware and kernel reserve.
    const auto memDir = sys("/sys/devices/system/memory");
    if (auto sizeText = readLine(memDir / "block_size_bytes")) {
        // Hexadecimal, with or without "0x"; text without hexadecimal digits counts as no block size.
        std::string_view digits = trimAscii(*sizeText);
        // std::from_chars does not accept a base prefix: it would read the "0" of "0x8000000",
        // stop at the "x" and report a size of zero.
        if (digits.starts_with("0x") || digits.starts_with("0X")) digits.remove_prefix(2);
        std::uint64_t blockSize = 0;
        if (std::from_chars(digits.data(), digits.data() + digits.size(), blockSize, 16).ec != std::errc()) blockSize = 0;
        std::int64_t blocks = 0;
        // The directory holds other entries besides the blocks; a name without a readable "online"
        // file counts as offline through value_or(0).
        for (const auto& n : listNames(memDir))
            if (startsWith(n, "memory") && readInt(memDir / n / "online").value_or(0) == 1) ++blocks;
        if (blockSize > 0 && blocks > 0) return blocks * static_cast<std::int64_t>(blockSize);
    }
    ProcFs proc(root_);
    if (auto mem = proc.memInfo(); mem && mem->count("MemTotal")) return mem->at("MemTotal");
    return 0;
}

std::string HardwareProfileService::osVersionText() const {
    for (const char* file : {"/etc/os-release", "/usr/lib/os-release"}) {
        // A file that cannot be read, or has neither PRETTY_NAME nor NAME, is passed over and the
        // second path is tried.
        const auto kv = readKeyValueFile(sys(file), 64u << 10);
        if (!kv) continue;
        auto value = [&](const char* key) {
            auto it = kv->find(key);
            if (it == kv->end()) return std::string();
            std::string_view v = it->second;
            // One pair of matching quotes is removed. The length test matters for a lone quote,
            // which would match itself as front and back and make size() - 2 wrap around.
            if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) v = v.substr(1, v.size() - 2);
            return sanitizeUtf8(v);
        };
        if (auto pretty = value("PRETTY_NAME"); !pretty.empty()) return pretty;
        const std::string name = value("NAME"), version = value("VERSION_ID");
        if (!name.empty()) return version.empty() ? name : name + " " + version;
    }
    // uname describes the running kernel and does not follow root_, so under a substitute root
    // this fallback still reports the host.
    struct utsname u {};
    if (::uname(&u) == 0) return std::string(u.sysname) + " " + u.release;
    return "Linux";
}

std::string HardwareProfileService::cpuBrand() const {
    auto text = readSmall(sys("/proc/cpuinfo"), 4u << 20);
    if (!text) return {};
    std::string hardware;
    for (auto line : lines(*text)) {
        // Only the first colon separates key from value; further colons stay in the value.
        const auto colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        const auto key = trimAscii(line.substr(0, colon));
        const auto value = std::string(trimAscii(line.substr(colon + 1)));
        if ((key == "model name" || key == "Processor" || key == "cpu model") && !value.empty()) return sanitizeUtf8(value);
        // "Hardware" is merely remembered, since one of the preferred keys may still follow; it is
        // used when the whole file has none of them.
        if (key == "Hardware" && hardware.empty()) hardware = value;
    }
    return sanitizeUtf8(hardware);
}

// Returns a copy, so a caller's list is unaffected when two threads both read on the first call
// and the later store replaces the earlier one.
CpuClusters HardwareProfileService::cpuClusters() {
    {
        std::lock_guard g(lock_);
        if (cachedClusters_) return *cachedClusters_;
    }
    auto c = readCpuClusters();
    std::lock_guard g(lock_);
    cachedClusters_ = c;
    return c;
}

CpuClusters HardwareProfileService::readCpuClusters() const {
    CpuFreq freq(root_);
    CpuClusters c;
    c.performance = freq.performanceCpus();
    c.efficiency = freq.efficiencyCpus();
    if (!c.performance.empty() && !c.efficiency.empty()) {
        c.hybrid = true;
        return c;
    }
    // One of the two lists may be filled at this point. Both are emptied so that the pass over all
    // CPUs below does not enter a CPU twice.
    c.performance.clear();
    c.efficiency.clear();
    const auto cpus = freq.cpus();
    // Asymmetric ARM systems give big cores a larger cpu_capacity.
    std::map<int, std::int64_t> capacity;
    std::int64_t maxCapacity = 0;
    for (int cpu : cpus)
        if (auto v = readInt(sys("/sys/devices/system/cpu/cpu" + std::to_string(cpu) + "/cpu_capacity"))) {
            capacity[cpu] = *v;
            maxCapacity = std::max(maxCapacity, *v);
        }
    // Every CPU must report a capacity, and at least one must lie below the maximum. Capacities
    // 1024, 1024, 446, 446 put CPUs 0 and 1 in performance and 2 and 3 in efficiency; with three
    // levels, the lower two both count as efficiency.
    const bool asymmetric = capacity.size() == cpus.size() && !cpus.empty() &&
                            std::any_of(capacity.begin(), capacity.end(), [&](auto& kv) { return kv.second < maxCapacity; });
    for (int cpu : cpus) {
        // The map lookup comes second on purpose: once asymmetric is true each CPU has an entry,
        // so operator[] inserts no zero.
        if (asymmetric && capacity[cpu] < maxCapacity)
            c.efficiency.push_back(cpu);
        else
            c.performance.push_back(cpu);
    }
    c.hybrid = asymmetric;
    return c;
}

// The lock must be free while the profile is assembled, because cpuClusters() takes the same
// non-recursive mutex and would otherwise deadlock.
HardwareProfile HardwareProfileService::staticProfile() {
    {
        std::lock_guard g(lock_);
        if (cachedProfile_) return *cachedProfile_;
    }
    const std::string brand = cpuBrand();
    std::string model = readLine(sys("/sys/class/dmi/id/product_name")).value_or("");
    if (isPlaceholder(model)) model.clear();
    model = sanitizeUtf8(model);

    std::int64_t total = 0;
    if (auto online = readLine(sys("/sys/devices/system/cpu/online")))
        total = static_cast<std::int64_t>(parseCpuList(*online).size());
    // hardware_concurrency may return 0 when the count is unknown, hence the floor of one core.
    if (total <= 0) total = static_cast<std::int64_t>(std::max(1u, std::thread::hardware_concurrency()));
    const auto clusters = cpuClusters();
    // A uniform machine has all its CPUs in the performance list, yet both counts are reported as
    // 0; only a hybrid one gives real figures.
    const std::int64_t p = clusters.hybrid ? static_cast<std::int64_t>(clusters.performance.size()) : 0;
    const std::int64_t e = clusters.hybrid ? static_cast<std::int64_t>(clusters.efficiency.size()) : 0;

    std::optional<std::string> marketing = deviceTreeModel();
    if (!marketing) {
        std::string dmi = dmiMarketingName();
        if (!dmi.empty()) marketing = dmi;
    }

    HardwareProfile prof;
    // Without any model source the family rules would name a PC after another maker's line.
    prof.marketingName = marketing ? *marketing : model.empty() ? "PC" : friendlyModel(model);
    if (!brand.empty()) {
        prof.chip = brand;
    } else {
        struct utsname u {};
        // Without a brand text the machine architecture, such as "aarch64", stands in for the chip
        // name.
        prof.chip = ::uname(&u) == 0 ? std::string(u.machine) : "CPU";
    }
    prof.modelIdentifier = model;
    auto serial = readLine(sys("/sys/class/dmi/id/product_serial"));
    prof.serialNumber = serial && !isPlaceholder(*serial) ? sanitizeUtf8(*serial) : "";
    prof.memoryDescription = memoryText(installedMemory());
    prof.coreDescription = oLocF("%d 核", {total});
    prof.performanceCores = p;
    prof.efficiencyCores = e;
    prof.totalCores = total;
    prof.operatingSystem = osVersionText();
#if defined(__aarch64__)
    prof.isAppleSilicon = true;
#else
    prof.isAppleSilicon = false;
#endif
    std::lock_guard g(lock_);
    cachedProfile_ = prof;
    return prof;
}

// Flags follow ascending CPU number, not cluster order: performance {4, 5} and efficiency {0, 1,
// 2, 3} give four false flags, then two true ones.
std::vector<bool> HardwareProfileService::cpuClusterTypes() {
    const auto c = cpuClusters();
    std::vector<bool> flags;
    if (c.hybrid) {
        std::vector<std::pair<int, bool>> pairs;
        for (int cpu : c.performance) pairs.emplace_back(cpu, true);
        for (int cpu : c.efficiency) pairs.emplace_back(cpu, false);
        std::stable_sort(pairs.begin(), pairs.end(), [](auto& a, auto& b) { return a.first < b.first; });
        for (auto& [cpu, perf] : pairs) flags.push_back(perf);
    }
    return flags;
}

AcceleratorPerformance HardwareProfileService::acceleratorPerformance() {
    // The sampler polls this every tick: the cards are found once, then only their three
    // usage files are read.
    std::call_once(cardsFound_, [this] {
        for (const auto& card : DrmDevices(root_).cards()) {
            const auto dev = sys("/sys/class/drm/" + card.card + "/device");
            // The list is filled only inside call_once, which makes later callers wait for it to
            // finish, so the loop below can read it without the lock.
            cardUsageFiles_.push_back({dev / "gpu_busy_percent", dev / "mem_info_vram_used", dev / "mem_info_gtt_used"});
        }
    });
    AcceleratorPerformance a;
    for (const auto& card : cardUsageFiles_) {
        if (auto busy = readInt(card.busy)) a.utilization = static_cast<double>(*busy);
        // GTT use is consulted only when the VRAM figure cannot be read; a VRAM reading of 0 still
        // counts as a reading. A card with neither file leaves the earlier value as it was.
        if (auto used = readInt(card.vramUsed))
            a.inUseMemory = used;
        else if (auto gtt = readInt(card.gttUsed))
            a.inUseMemory = gtt;
    }
    return a;
}

} // namespace ovra
