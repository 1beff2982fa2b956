/*
 * Turns leases into a paced stream of samples. The timer calls tick(), which queues one step on
 * the worker; the step's result is posted back to the GUI thread, where apply() stores it and
 * emits changed(). tick() sets sampling_ and apply() clears it, so a step must always post a
 * result, even a failed one.
 */
#include "infrastructure/monitoring/MetricsEngine.h"

#include "common/SerialQueue.h"
#include "infrastructure/BackgroundCall.h"

#include <QCoreApplication>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace ovra {

MetricsEngine::MetricsEngine(QObject* parent) : MetricsEngine(std::make_shared<LiveMetricsSource>(), parent) {}

MetricsEngine::MetricsEngine(std::shared_ptr<MetricsSource> source, QObject* parent)
    : QObject(parent), source_(std::move(source)), queue_(std::make_unique<SerialQueue>("ovra.metrics")) {
    // Coarse: the monitor's timers of whole seconds fall on the same boundaries and share a wake-up.
    timer_.setTimerType(Qt::CoarseTimer);
    connect(&timer_, &QTimer::timeout, this, &MetricsEngine::tick);
}

// The queue finishes work already submitted; its results find no engine and are dropped.
MetricsEngine::~MetricsEngine() = default;

// A non-finite interval falls back to pageInterval, so the comparisons in followLeases() never
// meet a NaN. The first lease samples at once instead of waiting a full interval.
MetricsLease MetricsEngine::lease(double seconds) {
    const int id = ++nextLease_;
    leases_.emplace(id, std::isfinite(seconds) ? seconds : pageInterval);
    if (leases_.size() == 1) {
        interval_ = leases_.begin()->second;
        startTimer();
        tick();
    } else {
        followLeases();
    }
    return MetricsLease(this, id);
}

void MetricsEngine::endLease(int id) {
    if (leases_.erase(id) == 0) return;
    if (leases_.empty())
        timer_.stop();
    else
        followLeases();
}

// Needs at least one lease, as it reads the first entry unchecked. Restarting the timer begins its
// wait anew, so an unchanged pace leaves it alone: with leases of 1 s and 2 s, ending the 2 s one
// does not delay the next tick.
void MetricsEngine::followLeases() {
    double shortest = leases_.begin()->second;
    for (const auto& [id, seconds] : leases_) shortest = std::min(shortest, seconds);
    if (shortest == interval_ && timer_.isActive()) return;
    interval_ = shortest;
    startTimer();
}

void MetricsEngine::startTimer() {
    timer_.stop();
    // Zero or negative intervals become 1 ms and the longest is one day, which fits the timer's
    // int; 0.25 s gives 250 ms.
    const double ms = std::isfinite(interval_) ? std::clamp(interval_ * 1000.0, 1.0, 86'400'000.0) : 1000.0;
    timer_.start(static_cast<int>(std::lround(ms)));
}

bool MetricsEngine::tick() {
    if (sampling_) return false;
    sampling_ = true;
    // Even ticks, starting with the first, read processes and odd ones frequencies, so at 1 s each
    // is read every 2 s.
    const std::int64_t r = processTick_ % 2;
    ++processTick_;
    const bool wantProcesses = r == 0;
    const bool wantFrequencies = r == 1;
    QPointer<MetricsEngine> weak(this);
    // The step holds its own share of the source and only a weak pointer to the engine, so it can
    // finish after the engine is gone.
    queue_->submit([source = source_, weak, wantProcesses, wantFrequencies] {
        auto result = std::make_shared<TickResult>();
        try {
            result->snapshot = source->sample();
            if (wantProcesses) result->processes = source->processes(6);
            if (wantFrequencies) result->frequencies = source->cpuFrequency();
        } catch (...) {
            // Whatever failed, the step ends: the next tick samples again.
            result->failed = true;
        }
        postToGui(weak, [weak, result] { weak->apply(*result); });
    });
    return true;
}

void MetricsEngine::push(std::vector<double>& history, double value) {
    history.push_back(value);
    // With 61 values, end minus 60 is the second one, so just the oldest goes.
    if (history.size() > static_cast<std::size_t>(historyLength)) history.erase(history.begin(), history.end() - historyLength);
}

void MetricsEngine::apply(const TickResult& r) {
    // Cleared before the failure check; otherwise one failed sample would stop all later ticks.
    sampling_ = false;
    if (r.failed) return;
    const auto& s = r.snapshot;
    snapshot_ = s;
    push(cpuHistory_, s.cpuUsage);
    push(memHistory_, s.memoryUsedFraction());
    // A missing GPU reading is charted as 0, which keeps the histories equally long.
    push(gpuHistory_, s.gpuUsage.value_or(0.0));
    push(netDownHistory_, s.netDownBytesPerSec);
    push(netUpHistory_, s.netUpBytesPerSec);
    perCoreHistory_.push_back(s.perCore);
    if (perCoreHistory_.size() > static_cast<std::size_t>(historyLength))
        perCoreHistory_.erase(perCoreHistory_.begin(), perCoreHistory_.end() - historyLength);
    if (r.processes) {
        topByCPU_ = r.processes->byCPU;
        topByMemory_ = r.processes->byMemory;
    }
    if (r.frequencies) {
        // A cluster without a measurement keeps its last value; one the machine lacks stays absent.
        if (r.frequencies->performance) cpuFreqP_ = r.frequencies->performance;
        if (r.frequencies->efficiency) cpuFreqE_ = r.frequencies->efficiency;
    }
    emit changed();
}

} // namespace ovra
