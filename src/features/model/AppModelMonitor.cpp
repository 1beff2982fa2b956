// The background monitor tick of the app model: every interval a sample of the machine on the
// sampling lane, published on the GUI thread; the slow readings every third tick on the
// detail queue.
#include "features/model/AppModel.h"
#include "infrastructure/BackgroundCall.h"
#include "infrastructure/OvraEnvironment.h"
#include "infrastructure/monitoring/AlertValues.h"

#include <QCoreApplication>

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
    if (!timer_) {
        timer_ = std::make_unique<QTimer>();
        // Coarse: it falls on the same boundaries as the other timers of whole seconds.
        timer_->setTimerType(Qt::CoarseTimer);
        connect(timer_.get(), &QTimer::timeout, this, &AppModel::refreshMetrics);
    }
    const double seconds = effectiveInterval(env_->defaults()->doubleValue(intervalKey, 0.0));
    const int ms = static_cast<int>(std::lround(seconds * 1000.0));
    // Running at that interval already (the same choice picked again): a restart would only
    // push the next tick back.
    if (timer_->isActive() && timer_->interval() == ms) return;
    timer_->stop();
    timer_->start(ms);
}

void AppModel::push(std::vector<double>& history, double value) {
    history.push_back(value);
    if (history.size() > historyCap) history.erase(history.begin(), history.end() - historyCap);
}

void AppModel::refreshMetrics() {
    // The previous sample is still being taken (a slow /proc, a stalled disk) or waits for
    // the GUI thread: this tick is dropped rather than queued behind it.
    if (sampleInFlight_) return;
    sampleInFlight_ = true;
    const bool wantMachineInfo = !machineInfo_;
    runSample_(
        [monitor = monitor_, wantMachineInfo] {
            TickSample s;
            try {
                s.snapshot = monitor->sample();
                s.capacity = monitor->homeCapacity();
                if (wantMachineInfo) s.machineInfo = monitor->machineInfo();
                s.top = monitor->topProcesses(4);
            } catch (...) {
                s.failed = true;
            }
            return s;
        },
        [this](TickSample s) { publishTick(std::move(s)); });
}

void AppModel::publishTick(TickSample sample) {
    sampleInFlight_ = false;
    if (sample.failed) return;
    const SystemSnapshot& snapshot = sample.snapshot;
    liveSnapshot_ = snapshot;
    emit liveSnapshotChanged();

    capacity_ = std::move(sample.capacity);
    if (!machineInfo_ && sample.machineInfo) machineInfo_ = std::move(sample.machineInfo);

    const double mem = snapshot.memoryUsedFraction();
    const double gpu = snapshot.gpuUsage.value_or(0.0);
    push(cpuHistory_, snapshot.cpuUsage);
    push(memHistory_, mem);
    push(gpuHistory_, gpu);
    push(netDownHistory_, snapshot.netDownBytesPerSec);
    push(netUpHistory_, snapshot.netUpBytesPerSec);
    push(diskReadHistory_, snapshot.diskReadBytesPerSec);
    push(diskWriteHistory_, snapshot.diskWriteBytesPerSec);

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

    topByCPU_ = std::move(sample.top.byCPU);
    topByMemory_ = std::move(sample.top.byMemory);

    ++detailTick_;
    // A detail refresh that is still running is not queued again: slow readers never pile up.
    if (detailTick_ % 3 == 1 && !detailInFlight_) {
        detailInFlight_ = true;
        QPointer<AppModel> self(this);
        runDetail_([monitor = monitor_, self = std::move(self)]() mutable {
            DetailReading reading = monitor->readDetail();
            postToGui(self, [self, reading = std::move(reading)] { self->publishDetail(reading); });
        });
    }

    const double pointTime = wallClock_();
    monitor_->recordHistory({pointTime, snapshot.cpuUsage, mem, gpu, snapshot.netDownBytesPerSec, snapshot.netUpBytesPerSec},
                            pointTime);
    if (++historyFlushCounter_ % 30 == 0) monitor_->flushHistory();

    alertEvaluator_.evaluate(alertRules_, tickTime, [&snapshot](AlertMetric metric) { return alertValue(snapshot, metric); });
    emit metricsChanged();
}

void AppModel::publishDetail(const DetailReading& reading) {
    detailInFlight_ = false;
    if (reading.frequency) {
        cpuFreqP_ = reading.frequency->performance;
        cpuFreqE_ = reading.frequency->efficiency;
    }
    networkInterfaces_ = reading.interfaces;
    sensorTemps_ = reading.temperatures;
    fans_ = reading.fans;
    storageVolumes_ = reading.storage;
    gpuInfo_ = reading.gpu;
    emit detailChanged();
}

void AppModel::showFigures(const FigureSample& sample) {
    if (sample.cpuHistory) cpuHistory_ = *sample.cpuHistory;
    if (sample.memHistory) memHistory_ = *sample.memHistory;
    if (sample.gpuHistory) gpuHistory_ = *sample.gpuHistory;
    if (sample.netDownHistory) netDownHistory_ = *sample.netDownHistory;
    if (sample.netUpHistory) netUpHistory_ = *sample.netUpHistory;
    if (sample.cpuFreqP) cpuFreqP_ = sample.cpuFreqP;
    if (sample.cpuFreqE) cpuFreqE_ = sample.cpuFreqE;
    if (sample.netDownPeak) netDownPeak_ = *sample.netDownPeak;
    if (sample.netUpPeak) netUpPeak_ = *sample.netUpPeak;
    if (sample.sessionDownBytes) sessionDownBytes_ = *sample.sessionDownBytes;
    if (sample.sessionUpBytes) sessionUpBytes_ = *sample.sessionUpBytes;
    if (sample.networkInterfaces) networkInterfaces_ = *sample.networkInterfaces;
    emit metricsChanged();
    emit detailChanged();
}

} // namespace ovra
