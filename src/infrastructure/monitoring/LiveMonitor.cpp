#include "infrastructure/monitoring/LiveMonitor.h"

#include "common/SerialQueue.h"
#include "infrastructure/BackgroundCall.h"

#include <QPointer>

#include <algorithm>
#include <cmath>
#include <utility>

namespace ovra {

namespace {

// The number of process readings the monitor keeps: the pages list six, the tray four.
constexpr int processCount = 6;

// A lane over a serial queue of its own: the step on the queue, its publication on the GUI
// thread unless `guard` is gone by then.
LiveMonitor::Lane queueLane(QObject* guard, const char* name, std::shared_ptr<void>& owner) {
    auto queue = std::make_shared<SerialQueue>(name);
    owner = queue;
    return [q = queue.get(), weak = QPointer<QObject>(guard)](LiveMonitor::Step step) {
        q->submit([weak, step = std::move(step)] { postToGui(weak, step()); });
    };
}

// Runs `read` on `lane` and hands its result (none when it threw) to `take` on the GUI thread,
// unless the monitor is gone by then.
template <typename T, typename Read, typename Take>
void readOnLane(const LiveMonitor::Lane& lane, LiveMonitor* monitor, Read read, Take take) {
    lane([read = std::move(read), take = std::move(take), weak = QPointer<LiveMonitor>(monitor)]() -> std::function<void()> {
        auto result = std::make_shared<std::optional<T>>();
        try {
            *result = read();
        } catch (...) {
            // Nothing to hand over.
        }
        return [weak, take, result] {
            if (weak) take(*weak, std::move(*result));
        };
    });
}

} // namespace

struct LiveMonitor::TickResult {
    bool failed = false; // a reader threw: nothing to publish
    SystemSnapshot snapshot;
    std::optional<VolumeCapacity> capacity;
    std::optional<MachineInfo> machineInfo; // read until the monitor has it
    std::optional<TopProcesses> processes;
    std::optional<CpuFrequencyPair> frequencies;
    bool detail = false; // a detail pass is due
};

LiveMonitor::LiveMonitor(std::shared_ptr<MonitorSources> sources, Lanes lanes, QObject* parent)
    : QObject(parent), sources_(std::move(sources)), lanes_(std::move(lanes)) {
    if (!lanes_.sample) lanes_.sample = queueLane(this, "ovra.metrics", sampleQueue_);
    if (!lanes_.detail) lanes_.detail = queueLane(this, "ovra.metrics.detail", detailQueue_);
    // Coarse: the monitor's timers of whole seconds fall on the same boundaries and share a wake-up.
    timer_.setTimerType(Qt::CoarseTimer);
    connect(&timer_, &QTimer::timeout, this, &LiveMonitor::tick);
}

// The queues finish work already submitted; its results find no monitor and are dropped.
LiveMonitor::~LiveMonitor() = default;

LiveMonitor::Reads LiveMonitor::readsOf(std::int64_t tick, double interval, std::optional<double> detail) {
    const bool measurable = std::isfinite(interval) && interval > 0;
    // Ticks per 2 s; a rate of 2 s or slower reads everything on every tick.
    const std::int64_t stride = measurable ? std::max<std::int64_t>(1, std::llround(2.0 / interval)) : 1;
    std::int64_t detailStride = 3 * stride;
    if (detail && std::isfinite(*detail) && *detail > 0)
        detailStride = measurable ? std::max<std::int64_t>(1, std::llround(*detail / interval)) : 1;
    Reads r;
    r.processes = tick % stride == 0;
    r.frequency = stride > 1 && tick % stride == 1;
    r.detail = tick % detailStride == 0;
    return r;
}

MetricsLease LiveMonitor::lease(double seconds, bool tickNow, std::optional<double> detailSeconds) {
    const int id = ++nextLease_;
    if (detailSeconds && !(std::isfinite(*detailSeconds) && *detailSeconds > 0)) detailSeconds.reset();
    leases_.emplace(id, Pace{std::isfinite(seconds) ? seconds : pageInterval, detailSeconds});
    if (leases_.size() == 1) {
        interval_ = leases_.begin()->second.seconds;
        detailInterval_ = detailSeconds;
        startTimer();
        if (tickNow) tick();
    } else {
        const auto before = detailInterval_;
        followLeases();
        // A page that asks for a faster detail pace gets its readings now, not at the next pass.
        if (tickNow && detailSeconds && (!before || *detailSeconds < *before)) readDetail();
    }
    return MetricsLease(this, id);
}

MetricsLease LiveMonitor::watchProcesses() {
    const int id = ++nextLease_;
    processWatches_.insert(id);
    if (processWatches_.size() == 1) readProcesses();
    return MetricsLease(this, id);
}

void LiveMonitor::readProcesses() {
    processesHeld_ = false; // this reading is the one held back
    // A reading on its way is as fresh as a new one would be.
    if (processesInFlight_) return;
    processesInFlight_ = true;
    // A reading that fails publishes nothing: the ticks read them again.
    readOnLane<TopProcesses>(
        lanes_.sample, this, [sources = sources_] { return sources->topProcesses(processCount); },
        [](LiveMonitor& monitor, std::optional<TopProcesses> top) {
            monitor.processesInFlight_ = false;
            if (!top) return;
            monitor.topByCPU_ = std::move(top->byCPU);
            monitor.topByMemory_ = std::move(top->byMemory);
            emit monitor.processesChanged();
        });
}

void LiveMonitor::releaseUnaskedReadings() {
    if (!std::exchange(holding_, false)) return;
    if (std::exchange(processesHeld_, false)) readProcesses();
    if (std::exchange(detailHeld_, false)) readDetail();
    if (machineInfo_) return;
    // Facts that fail to read are read by the next tick.
    readOnLane<MachineInfo>(
        lanes_.sample, this, [sources = sources_] { return sources->machineInfo(); },
        [](LiveMonitor& monitor, std::optional<MachineInfo> info) {
            if (!monitor.machineInfo_) monitor.machineInfo_ = std::move(info);
        });
}

void LiveMonitor::endLease(int id) {
    if (processWatches_.erase(id) != 0) return;
    if (leases_.erase(id) == 0) return;
    if (leases_.empty()) {
        timer_.stop();
        detailInterval_.reset();
    } else {
        followLeases();
    }
}

void LiveMonitor::followLeases() {
    double shortest = leases_.begin()->second.seconds;
    std::optional<double> detail;
    for (const auto& [id, pace] : leases_) {
        shortest = std::min(shortest, pace.seconds);
        if (pace.detail) detail = std::min(detail.value_or(*pace.detail), *pace.detail);
    }
    detailInterval_ = detail;
    if (shortest == interval_ && timer_.isActive()) return;
    interval_ = shortest;
    startTimer();
}

void LiveMonitor::startTimer() {
    timer_.stop();
    const double ms = std::isfinite(interval_) ? std::clamp(interval_ * 1000.0, 1.0, 86'400'000.0) : 1000.0;
    timer_.start(static_cast<int>(std::lround(ms)));
}

bool LiveMonitor::tick() {
    if (sampling_) return false;
    sampling_ = true;
    const std::int64_t number = ticks_++;
    Reads reads = readsOf(number, interval_, detailInterval_);
    // Nothing on screen lists processes: the most costly reading of a tick is left out. The
    // first tick reads them all the same, so a view that comes later finds lists with their
    // rows (it keeps its shape) while the reading its watch asked for is on its way.
    const bool watched = !processWatches_.empty();
    reads.processes = reads.processes && (watched || number == 0);
    if (holding_ && reads.processes && !watched) {
        reads.processes = false;
        processesHeld_ = true;
    }
    if (holding_ && reads.detail && !detailInterval_) {
        reads.detail = false;
        detailHeld_ = true;
    }
    const bool wantMachineInfo = !machineInfo_ && !holding_;
    QPointer<LiveMonitor> weak(this);
    lanes_.sample([sources = sources_, weak, reads, wantMachineInfo]() -> std::function<void()> {
        auto result = std::make_shared<TickResult>();
        try {
            result->snapshot = sources->sample();
            result->capacity = sources->homeCapacity();
            if (wantMachineInfo) result->machineInfo = sources->machineInfo();
            if (reads.processes) result->processes = sources->topProcesses(processCount);
            if (reads.frequency) result->frequencies = sources->cpuFrequency();
        } catch (...) {
            // Whatever failed, the tick ends: the next one samples again.
            result->failed = true;
        }
        result->detail = reads.detail;
        return [weak, result] {
            if (weak) weak->apply(*result);
        };
    });
    return true;
}

void LiveMonitor::push(std::vector<double>& history, double value) {
    history.push_back(value);
    if (history.size() > static_cast<std::size_t>(historyLength)) history.erase(history.begin(), history.end() - historyLength);
}

void LiveMonitor::takeFrequency(const CpuFrequencyPair& f) {
    if (f.performance) cpuFreqP_ = f.performance;
    if (f.efficiency) cpuFreqE_ = f.efficiency;
}

void LiveMonitor::apply(const TickResult& r) {
    sampling_ = false;
    if (r.failed) return;
    const auto& s = r.snapshot;
    snapshot_ = s;
    if (!fixedInterfaces_) interfaces_ = withRates(std::move(interfaces_), snapshot_);
    capacity_ = r.capacity;
    if (!machineInfo_ && r.machineInfo) machineInfo_ = r.machineInfo;
    push(cpuHistory_, s.cpuUsage);
    push(memHistory_, s.memoryUsedFraction());
    // A machine without a GPU reading has no GPU history, not a line at 0.
    if (s.gpuUsage) push(gpuHistory_, *s.gpuUsage);
    push(netDownHistory_, s.netDownBytesPerSec);
    push(netUpHistory_, s.netUpBytesPerSec);
    push(diskReadHistory_, s.diskReadBytesPerSec);
    push(diskWriteHistory_, s.diskWriteBytesPerSec);
    perCoreHistory_.push_back(s.perCore);
    if (perCoreHistory_.size() > static_cast<std::size_t>(historyLength))
        perCoreHistory_.erase(perCoreHistory_.begin(), perCoreHistory_.end() - historyLength);
    if (r.processes) {
        topByCPU_ = r.processes->byCPU;
        topByMemory_ = r.processes->byMemory;
    }
    if (r.frequencies) takeFrequency(*r.frequencies);
    if (r.detail) readDetail();
    emit changed();
}

void LiveMonitor::readDetail() {
    detailHeld_ = false;
    // A detail pass that is still running is not queued again: slow readers never pile up.
    if (detailInFlight_) return;
    detailInFlight_ = true;
    // A pass that fails shows nothing; the next one is read when due.
    readOnLane<DetailReading>(
        lanes_.detail, this, [sources = sources_] { return sources->readDetail(); },
        [](LiveMonitor& monitor, std::optional<DetailReading> reading) {
            monitor.detailInFlight_ = false;
            if (reading) monitor.applyDetail(std::move(*reading));
        });
}

void LiveMonitor::applyDetail(DetailReading reading) {
    detailInFlight_ = false;
    if (reading.frequency) takeFrequency(*reading.frequency);
    detail_ = std::move(reading);
    if (!fixedInterfaces_) interfaces_ = withRates(detail_.interfaces, snapshot_);
    emit detailChanged();
}

void LiveMonitor::showFigures(const Figures& f) {
    if (f.cpuHistory) cpuHistory_ = *f.cpuHistory;
    if (f.memHistory) memHistory_ = *f.memHistory;
    if (f.gpuHistory) gpuHistory_ = *f.gpuHistory;
    if (f.netDownHistory) netDownHistory_ = *f.netDownHistory;
    if (f.netUpHistory) netUpHistory_ = *f.netUpHistory;
    if (f.cpuFreqP) cpuFreqP_ = f.cpuFreqP;
    if (f.cpuFreqE) cpuFreqE_ = f.cpuFreqE;
    if (f.networkInterfaces) {
        detail_.interfaces = *f.networkInterfaces;
        interfaces_ = *f.networkInterfaces;
        fixedInterfaces_ = true;
    }
}

std::vector<NetworkInterfaceInfo> LiveMonitor::withRates(std::vector<NetworkInterfaceInfo> list,
                                                         const std::optional<SystemSnapshot>& snapshot) {
    for (auto& i : list) {
        InterfaceRates rates;
        if (snapshot)
            if (const auto it = snapshot->netInterfaces.find(i.id); it != snapshot->netInterfaces.end()) rates = it->second;
        i.downBytesPerSec = rates.down;
        i.upBytesPerSec = rates.up;
        i.counted = rates.counted;
    }
    return list;
}

} // namespace ovra
