// The app model's share of the monitor's tick: the tray's peaks and session totals, the
// history point and the alert rules.
#include "features/model/AppModel.h"
#include "infrastructure/OvraEnvironment.h"
#include "infrastructure/monitoring/AlertValues.h"
#include "platform/settings/Defaults.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ovra {

namespace {

// Adds rate x seconds to a byte total; a product that is not a finite, non-negative number
// adds nothing, and the total saturates instead of overflowing.
void addBytes(std::int64_t& total, double rate, double seconds) {
    const double bytes = rate * seconds;
    if (!std::isfinite(bytes) || bytes < 0) return;
    constexpr auto maxTotal = std::numeric_limits<std::int64_t>::max();
    const std::int64_t add = bytes >= 9.2e18 ? maxTotal : static_cast<std::int64_t>(bytes);
    total = add > maxTotal - total ? maxTotal : total + add;
}

} // namespace

double AppModel::effectiveInterval(double stored) {
    return std::isfinite(stored) && stored >= 0.5 && stored <= 60.0 ? stored : defaultInterval;
}

void AppModel::startMetricsTimer() {
    const double seconds = effectiveInterval(env_->defaults()->doubleValue(intervalKey, 0.0));
    // Held at that interval already (the same choice picked again): a new lease would only
    // push the next tick back.
    if (lease_ && leaseSeconds_ == seconds) return;
    // The new lease begins before the old one ends, so the monitor never stops in between;
    // like a timer started anew, it takes its first sample when the interval has passed.
    lease_ = monitor_->lease(seconds, false);
    leaseSeconds_ = seconds;
}

void AppModel::refreshMetrics() { monitor_->tick(); }

void AppModel::publishTick() {
    if (!monitor_->snapshot()) return;
    const SystemSnapshot& snapshot = *monitor_->snapshot();
    emit liveSnapshotChanged();

    const double mem = snapshot.memoryUsedFraction();
    const double gpu = snapshot.gpuUsage.value_or(0.0);
    const auto tickTime = clock_();
    netDownPeak_ = std::max(netDownPeak_, snapshot.netDownBytesPerSec);
    netUpPeak_ = std::max(netUpPeak_, snapshot.netUpBytesPerSec);
    if (lastMetricsAt_) {
        const double dt = std::chrono::duration<double>(tickTime - *lastMetricsAt_).count();
        // A gap of 30 s or more (sleep, a stalled GUI thread) is not counted.
        if (dt > 0 && dt < 30) {
            addBytes(sessionDownBytes_, snapshot.netDownBytesPerSec, dt);
            addBytes(sessionUpBytes_, snapshot.netUpBytesPerSec, dt);
        }
    }
    lastMetricsAt_ = tickTime;

    takeProcesses();

    auto& sources = monitor_->sources();
    const double pointTime = wallClock_();
    sources.recordHistory({pointTime, snapshot.cpuUsage, mem, gpu, snapshot.netDownBytesPerSec, snapshot.netUpBytesPerSec},
                          pointTime);
    if (++historyFlushCounter_ % 30 == 0) sources.flushHistory();

    alertEvaluator_.evaluate(alertRules_, tickTime, [&snapshot](AlertMetric metric) { return alertValue(snapshot, metric); });
    emit metricsChanged();
}

void AppModel::takeProcesses() {
    const auto first = [](const std::vector<ProcessUsage>& all) {
        return std::vector<ProcessUsage>(all.begin(),
                                         all.begin() + static_cast<std::ptrdiff_t>(std::min(all.size(), trayProcessCount)));
    };
    topByCPU_ = first(monitor_->topByCPU());
    topByMemory_ = first(monitor_->topByMemory());
}

void AppModel::showFigures(const FigureSample& sample) {
    monitor_->showFigures({.cpuHistory = sample.cpuHistory,
                           .memHistory = sample.memHistory,
                           .gpuHistory = sample.gpuHistory,
                           .netDownHistory = sample.netDownHistory,
                           .netUpHistory = sample.netUpHistory,
                           .cpuFreqP = sample.cpuFreqP,
                           .cpuFreqE = sample.cpuFreqE,
                           .networkInterfaces = sample.networkInterfaces});
    if (sample.netDownPeak) netDownPeak_ = *sample.netDownPeak;
    if (sample.netUpPeak) netUpPeak_ = *sample.netUpPeak;
    if (sample.sessionDownBytes) sessionDownBytes_ = *sample.sessionDownBytes;
    if (sample.sessionUpBytes) sessionUpBytes_ = *sample.sessionUpBytes;
    emit metricsChanged();
    emit detailChanged();
}

} // namespace ovra
