/*
 * Reads sensors, hardware, load and network from top to bottom and prints each part under its own
 * heading as soon as it is read. Rates and shares need two readings, so the metrics sampler and
 * the network service are each called once for a result that is thrown away, left for a pause and
 * called again. A missing value becomes a dash, a question mark or a short note, and a part that
 * cannot be read at all still gets a heading that says so. The sampler of the live section is used
 * again at the end for the cluster frequencies.
 */
#include "app/modes/ProbeSensors.h"

#include "common/Format.h"
#include "domain/ByteCount.h"
#include "infrastructure/cleaning/LocalFileSystemService.h"
#include "infrastructure/hardware/HardwareProfileService.h"
#include "infrastructure/monitoring/LiveMetricsSampler.h"
#include "infrastructure/monitoring/SensorReader.h"
#include "infrastructure/monitoring/SystemSnapshot.h"
#include "infrastructure/network/NetworkEndpoints.h"
#include "infrastructure/network/NetworkInfoService.h"

#include <chrono>
#include <cmath>
#include <optional>
#include <string>
#include <thread>

namespace ovra {

namespace {

constexpr const char* kDash = "—";
// Limits the lines listed, not the number in the heading: with 60 sensors the heading says 60 and
// 40 lines follow.
constexpr std::size_t kMaxTemperatures = 40;

// Flushed on each call, so when a later reader stalls or crashes, everything read before it is
// already on the stream.
void put(std::ostream& err, const std::string& text) { err << text << std::flush; }

std::string whole(std::int64_t v) { return formatInt(v); }

// A fraction as a whole percentage, truncated toward zero.
std::string share(double fraction) {
    // Infinity and NaN have no whole part to print, so they are caught before the conversion and
    // shown as 0.
    if (!std::isfinite(fraction)) return "0";
    // 0.129 prints as 12 and 0.999 as 99, so 100 appears only once the fraction reaches 1.
    return formatInt(truncatedWhole(fraction * 100.0));
}

// One GB here is 1024 cubed bytes: 17179869184 bytes print as 16.00 GB.
std::string gib(std::int64_t bytes) { return cformat("%.2f GB", {static_cast<double>(bytes) / 1073741824.0}); }

template <class T>
std::string orText(const std::optional<T>& v, const char* missing) {
    if (!v) return missing;
    // The branch not taken is discarded at compile time. With a plain if, the version for strings
    // would not compile, since a string cannot be cast to an integer.
    if constexpr (std::is_same_v<T, std::string>)
        return *v;
    else
        return formatInt(static_cast<std::int64_t>(*v));
}

} // namespace

void ProbeSensors::run(std::ostream& err) {
    // 1–2. Temperatures and fans.
    SensorReader sensors;
    const auto temps = sensors.temperatures();
    put(err, "=== 温度传感器（" + whole(static_cast<std::int64_t>(temps.size())) + "）===\n");
    for (std::size_t i = 0; i < temps.size() && i < kMaxTemperatures; ++i) {
        const auto& t = temps[i];
        put(err, cformat("  [%@] %@ = %.1f℃\n", {std::string(rawValue(t.category)), t.name, t.celsius}));
    }
    const auto fans = sensors.fans();
    put(err, "=== 风扇（" + whole(static_cast<std::int64_t>(fans.size())) + "）===\n");
    // Either speed limit may be missing on its own: a fan with a minimum of 800 and no maximum
    // ends in [800…?].
    for (const auto& f : fans)
        put(err, "  fan#" + whole(f.id) + ": " + whole(f.rpm) + " rpm [" + orText(f.minimum, "?") + "…" + orText(f.maximum, "?") +
                     "]\n");

    // 3–7. Hardware profile and health.
    HardwareProfileService hardware;
    const auto profile = hardware.staticProfile();
    put(err, "=== 硬件档案 ===\n");
    put(err, "  型号: " + profile.marketingName + "\n  芯片: " + profile.chip + "\n  标识: " + profile.modelIdentifier +
                 "\n  序列号: " + profile.serialNumber + "\n  内存: " + profile.memoryDescription +
                 "\n  核心: " + profile.coreDescription + "\n");

    // Empty both on a machine without a battery and after a failed reading. The two cannot be told
    // apart here, so the other branch names both.
    if (const auto b = hardware.battery()) {
        put(err, "=== 电池 ===\n  健康: " + whole(b->healthPercent) + "%  循环: " + whole(b->cycleCount) +
                     "  设计: " + whole(b->designCapacity) + "mAh  满充: " + whole(b->fullChargeCapacity) +
                     "mAh  温度: " + (b->temperature ? formatFixed(*b->temperature, 1) : std::string(kDash)) +
                     "℃  功率: " + (b->powerWatts ? formatFixed(*b->powerWatts, 1) : std::string(kDash)) +
                     "W  状态: " + std::string(batteryConditionKey(b->condition)) + "\n");
    } else {
        put(err, "=== 电池：无（台式机或读取失败）===\n");
    }

    {
        const auto gpu = hardware.gpu();
        // Already a percentage, unlike the sampler's gpuUsage further down, which is a fraction.
        // This one is also rounded where share truncates: 37.6 prints as 38 here, while 0.376
        // prints as 37 there.
        const std::string util = gpu.utilizationPercent ? cformat("%.0f%%", {*gpu.utilizationPercent}) : std::string(kDash);
        put(err, "=== GPU ===\n  " + (gpu.name.empty() ? std::string(kDash) : gpu.name) +
                     "  核心: " + orText(gpu.coreCount, kDash) + "  占用: " + util + "\n");
    }

    const auto volumes = hardware.storageHealth();
    put(err, "=== 存储（" + whole(static_cast<std::int64_t>(volumes.size())) + "）===\n");
    for (const auto& v : volumes) {
        // Three states: the value is read only when it is known, and an unknown one prints as a
        // question mark instead of passing for a no.
        const char* trim = !v.trimEnabled ? "?" : (*v.trimEnabled ? "是" : "否");
        put(err, "  " + v.name + ": " + v.model + "  SMART=" + v.smartStatus() + "  TRIM=" + trim + "  " +
                     formattedBytes(v.space.total) + "\n");
    }

    // Like the battery, this is optional: drives without this log and failed readings share the
    // one message in the other branch.
    if (const auto n = hardware.nvmeSMART()) {
        put(err, "=== NVMe SMART 详细 ===\n  剩余寿命: " + whole(n->lifeRemaining()) + "%（消耗 " + whole(n->percentUsed) +
                     "%）  备用块: " + whole(n->availableSpare) + "%  温度: " + whole(n->temperature) +
                     "℃  通电: " + whole(n->powerOnHours) + " 小时  写入: " + formatFixed(n->terabytesWritten, 1) +
                     " TB  异常断电: " + whole(n->unsafeShutdowns) + "  告警: " + (n->hasWarning ? "有" : "无") + "\n");
    } else {
        put(err, "=== NVMe SMART：读取失败或不支持 ===\n");
    }

    // 8. One live sample over one second (the first call only primes the counters).
    LiveMetricsSampler sampler(LiveMetricsSampler::Options::withFileSystem(std::make_shared<LocalFileSystemService>()));
    (void)sampler.sample();
    // The second sample describes what happened during this pause. Without it the two readings
    // would lie almost on top of each other, and a rate would be divided by nearly no time.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const auto s = sampler.sample();
    put(err, "=== 实时指标 ===\n");
    put(err, "  CPU 总: " + share(s.cpuUsage) + "%（用户 " + share(s.cpuUser) + "% 系统 " + share(s.cpuSystem) + "%）\n");
    std::string cores;
    // Joins the cores into one line with a single percent sign at its end: 0.12, 0 and 0.5 give
    // "12 0 50 %". The blank goes before each value but the first, so none trails.
    for (std::size_t i = 0; i < s.perCore.size(); ++i) {
        if (i) cores += ' ';
        cores += share(s.perCore[i]);
    }
    put(err, "  每核: " + cores + " %\n");
    put(err, "  负载: " + cformat("%.2f %.2f %.2f", {s.load1, s.load5, s.load15}) + "\n");
    put(err, "  内存已用: " + gib(s.memoryUsed) + " / " + gib(s.memoryTotal) + "（应用 " + gib(s.memoryApp) + " 联动 " +
                 gib(s.memoryWired) + " 压缩 " + gib(s.memoryCompressed) + " 其他 " + gib(s.memoryOther) + " 缓存 " +
                 gib(s.memoryCached) + "）\n");
    put(err, "  交换: " + gib(s.swapUsed) + " / " + gib(s.swapTotal) + "\n");
    put(err, "  网络: ↓" + formattedRate(s.netDownBytesPerSec) + " ↑" + formattedRate(s.netUpBytesPerSec) + "\n");
    put(err, "  GPU: " + (s.gpuUsage ? share(*s.gpuUsage) + "%" : std::string(kDash)) + "\n");

    // 9–10. Interfaces over 0.8 seconds, then Wi-Fi.
    NetworkInfoService network{NetworkEndpoints{}};
    (void)network.interfaces();
    // The transfer rates are per second, not per pause: 80000 bytes received during these 0.8
    // seconds are a rate of 100000 bytes per second.
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    const auto interfaces = network.interfaces();
    put(err, "=== 网络接口（" + whole(static_cast<std::int64_t>(interfaces.size())) + "）===\n");
    for (const auto& i : interfaces)
        put(err, "  [" + std::string(NetworkInterfaceInfo::rawValue(i.type)) + "] " + i.displayName + "  IPv4=" +
                     orText(i.ipv4, kDash) + "  IPv6=" + orText(i.ipv6, kDash) + "  ↓" + formattedRate(i.downBytesPerSec) + " ↑" +
                     formattedRate(i.upBytesPerSec) + "  " + (i.isActive ? "活跃" : "未连接") + "\n");
    if (const auto w = network.wifi()) {
        // Casting NaN or infinity to an integer is undefined, so only a finite rate is converted;
        // 866.7 prints as 866 Mbps.
        const std::string rate = w->txRate && std::isfinite(*w->txRate)
                                     ? formatInt(static_cast<std::int64_t>(std::trunc(*w->txRate))) + " Mbps"
                                     : std::string(kDash);
        // The network's name can be missing while the link itself is readable, so it gets a note
        // about the location permission instead of the plain dash.
        put(err, "=== Wi-Fi ===\n  SSID=" + (w->ssid ? *w->ssid : std::string("（需定位授权）")) +
                     "  RSSI=" + (w->rssi ? formatInt(*w->rssi) + " dBm" : std::string(kDash)) +
                     "  信道=" + orText(w->channel, kDash) + "  速率=" + rate + "  安全=" + orText(w->security, kDash) + "\n");
    } else {
        put(err, "=== Wi-Fi：未连接或不可读 ===\n");
    }

    // 11. Connectivity off this thread; this thread waits until its section is written, so the
    // sections keep their order. Both probes end at their own time-outs.
    std::thread connectivity([&network, &err] {
        // The lambda holds network and err by reference, which is valid only because the thread is
        // joined before either goes out of scope. Nothing else writes to err while it runs.
        const auto latency = network.ping();
        const auto address = network.publicIP();
        put(err, "=== 连通性 ===\n  公网 IP=" + (address ? *address : std::string(kDash)) + "  往返 " + network.pingHost() + "=" +
                     (latency ? cformat("%.0f ms", {*latency}) : std::string(kDash)) + "\n");
    });
    // Without the join the next section could be written in the middle of this one, and destroying
    // a std::thread that is still joinable ends the program.
    connectivity.join();

    // 12. Cluster frequencies.
    const auto freq = sampler.cpuFrequency();
    // A result that holds neither cluster is treated like no result. When only one is known, the
    // other prints as a dash.
    if (freq && (freq->performance || freq->efficiency)) {
        put(err, "=== CPU 频率 ===\n  性能核 " +
                     (freq->performance ? cformat("%.0f", {*freq->performance}) : std::string(kDash)) + " MHz  能效核 " +
                     (freq->efficiency ? cformat("%.0f", {*freq->efficiency}) : std::string(kDash)) + " MHz\n");
    } else {
        put(err, "=== CPU 频率：不可用 ===\n");
    }
}

} // namespace ovra
