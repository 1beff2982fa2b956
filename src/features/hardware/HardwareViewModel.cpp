#include "features/hardware/HardwareViewModel.h"

#include "infrastructure/BackgroundCall.h"
#include "infrastructure/monitoring/LiveMonitor.h"

#include <cmath>

namespace ovra {

HardwareViewModel::HardwareViewModel(std::shared_ptr<HardwareSources> sources, LiveMonitor* monitor, QObject* parent)
    : QObject(parent), sources_(std::move(sources)), monitor_(monitor) {
    if (monitor)
        connect(monitor, &LiveMonitor::detailChanged, this, [this] {
            if (running_) refresh();
        });
}

HardwareViewModel::~HardwareViewModel() = default;

void HardwareViewModel::start() {
    if (running_) return;
    running_ = true;
    loadStatic();
    if (monitor_) lease_ = monitor_->lease(LiveMonitor::pageInterval, true, detailInterval);
    refresh();
}

void HardwareViewModel::stop() {
    running_ = false;
    lease_.reset();
}

void HardwareViewModel::loadStatic() {
    // A load still under way brings the facts of this showing too.
    if (staticInFlight_) return;
    staticInFlight_ = true;
    ++staticLoads_;
    runInBackground(
        this, [sources = sources_](std::stop_token stop) { return sources->loadStatic(stop); },
        [this](HardwareStaticFacts facts) { publishStatic(std::move(facts)); });
}

void HardwareViewModel::refresh() {
    ++healthReads_;
    publishHealth(sources_->readings(monitor_.data()));
}

void HardwareViewModel::publishStatic(HardwareStaticFacts facts) {
    staticInFlight_ = false;
    profile_ = std::move(facts.profile);
    storage_ = std::move(facts.storage);
    details_ = std::move(facts.details);
    smart_ = std::move(facts.smart);
    displays_ = sources_->displays();
    loaded_ = true;
    emit changed();
}

void HardwareViewModel::publishHealth(HardwareReadings r) {
    battery_ = std::move(r.battery);
    gpu_ = std::move(r.gpu);
    temps_ = std::move(r.temps);
    fans_ = std::move(r.fans);
    interfaces_ = std::move(r.interfaces);
    wifi_ = std::move(r.wifi);
    freqP_ = r.frequencies ? r.frequencies->performance : std::nullopt;
    freqE_ = r.frequencies ? r.frequencies->efficiency : std::nullopt;
    thermal_ = r.thermal;
    if (battery_ && battery_->powerWatts && std::isfinite(*battery_->powerWatts)) {
        const double magnitude = std::fabs(*battery_->powerWatts);
        if (magnitude > 0.01) powerHistory_.push_back(magnitude);
        if (powerHistory_.size() > static_cast<std::size_t>(powerCap))
            powerHistory_.erase(powerHistory_.begin(), powerHistory_.end() - powerCap);
    }
    emit changed();
}

std::optional<double> HardwareViewModel::temperature(TempReading::Category category) const {
    double sum = 0;
    int count = 0;
    for (const auto& t : temps_) {
        if (t.category != category || !t.hasValue()) continue;
        sum += t.celsius;
        ++count;
    }
    if (count == 0) return std::nullopt;
    return sum / count;
}

} // namespace ovra
