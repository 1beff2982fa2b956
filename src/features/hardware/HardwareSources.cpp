/*
 * Gathers the hardware page's data from three places: the hardware service for static facts and
 * displays, the live monitor for current readings, and the kernel's uptime for the boot moment.
 * What cannot be read stays absent instead of turning into a zero.
 */
#include "features/hardware/HardwareSources.h"

#include "infrastructure/OvraEnvironment.h"
#include "infrastructure/hardware/HardwareProfileService.h"
#include "infrastructure/monitoring/LiveMonitor.h"
#include "platform/kernel/ProcFs.h"

#include <chrono>
#include <cmath>

namespace ovra {

LiveHardwareSources::LiveHardwareSources(std::shared_ptr<HardwareProfileService> hw, std::filesystem::path root,
                                         std::filesystem::path home)
    : hw_(std::move(hw)), proc_(std::make_unique<ProcFs>(std::move(root))), home_(std::move(home)) {}

// Defined here because the header only declares ProcFs, and unique_ptr needs the complete type to
// delete it.
LiveHardwareSources::~LiveHardwareSources() = default;

// Shares the environment's service when it has one; otherwise makes its own over the same system
// root.
std::shared_ptr<LiveHardwareSources> LiveHardwareSources::of(const OvraEnvironment& env) {
    auto hw = env.hardware() ? env.hardware() : std::make_shared<HardwareProfileService>(env.systemRoot());
    return std::make_shared<LiveHardwareSources>(std::move(hw), env.systemRoot(), env.home());
}

HardwareStaticFacts LiveHardwareSources::loadStatic(std::stop_token stop) {
    HardwareStaticFacts f;
    f.profile = hw_->staticProfile();
    f.storage = hw_->storageHealth();
    // The one point where a stop takes effect: a read under way runs to its end, and a stopped
    // load returns with details and smart absent.
    if (stop.stop_requested()) return f;
    f.details = hw_->profilerDetails();
    f.smart = hw_->nvmeSMART();
    return f;
}

HardwareReadings LiveHardwareSources::readings(const LiveMonitor* monitor) {
    HardwareReadings r;
    if (!monitor) return r;
    r.detail = monitor->detail();
    // Capacity and folder are set together, so a figure comes with the folder whose volume it
    // belongs to.
    if (!home_.empty()) {
        r.homeCapacity = monitor->capacity();
        r.home = home_;
    }
    // One known frequency is enough for the pair; the other half may be absent.
    if (monitor->cpuFreqP() || monitor->cpuFreqE()) r.frequencies = CpuFrequencyPair{monitor->cpuFreqP(), monitor->cpuFreqE()};
    if (monitor->snapshot()) r.thermal = monitor->snapshot()->thermal;
    return r;
}

std::vector<DisplayInfo> LiveHardwareSources::displays() { return hw_->displays(); }

std::optional<WallTime> LiveHardwareSources::bootDate() {
    const auto up = proc_->uptimeSeconds();
    if (!up || !std::isfinite(*up) || *up < 0) return std::nullopt;
    // Whole seconds, so the boot moment reads the same on every refresh.
    const auto now = std::chrono::time_point_cast<std::chrono::seconds>(WallClock::now());
    const auto boot = now - std::chrono::seconds(static_cast<std::int64_t>(std::llround(*up)));
    // A clock not yet set can put the boot before the epoch: 100 s on the clock less 500 s of
    // uptime gives -400, which counts as unknown.
    if (boot.time_since_epoch().count() <= 0) return std::nullopt;
    return std::chrono::time_point_cast<WallClock::duration>(boot);
}

} // namespace ovra
