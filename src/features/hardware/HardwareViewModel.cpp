/*
 * Feeds the hardware page from two directions: a background load of static facts, and readings
 * taken from the live monitor while the page runs. start() sets off both and takes a first reading
 * at once. From then on detail passes go through refresh() into publishHealth(), while plain ticks
 * go through takeTick(), which touches only the storage figures. These paths meet in
 * updateStorage(), which rebuilds the shown volumes from several members, so those members must be
 * assigned before it is called.
 */
#include "features/hardware/HardwareViewModel.h"

#include "infrastructure/BackgroundCall.h"
#include "infrastructure/monitoring/LiveMonitor.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

namespace ovra {

HardwareViewModel::HardwareViewModel(std::shared_ptr<HardwareSources> sources, LiveMonitor* monitor, QObject* parent)
    : QObject(parent), sources_(std::move(sources)), monitor_(monitor) {
    // Without a monitor no signal is connected, yet start() still loads the static facts and takes
    // one reading.
    if (!monitor) return;
    connect(monitor, &LiveMonitor::detailChanged, this, [this] {
        if (running_) refresh();
    });
    connect(monitor, &LiveMonitor::changed, this, [this] {
        if (running_) takeTick();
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
        this,
        [sources = sources_](std::stop_token stop) -> std::optional<HardwareStaticFacts> {
            try {
                return sources->loadStatic(stop);
            } catch (...) {
                // The failure travels back as an empty result, so the completion still runs and
                // clears staticInFlight_; left set, it would block later loads.
                return std::nullopt;
            }
        },
        [this](std::optional<HardwareStaticFacts> facts) {
            if (facts) return publishStatic(std::move(*facts));
            // Nothing read this time: what is shown stays, and the next showing reads again.
            staticInFlight_ = false;
            // The first failed load still marks the page loaded and announces it; once loaded_ is
            // true, a failure emits nothing.
            if (!std::exchange(loaded_, true)) emit changed();
        });
}

void HardwareViewModel::refresh() {
    ++healthReads_;
    publishHealth(sources_->readings(monitor_.data()));
}

void HardwareViewModel::takeTick() {
    HardwareReadings r = sources_->readings(monitor_.data());
    homeCapacity_ = r.homeCapacity;
    home_ = std::move(r.home);
    if (updateStorage()) emit storageChanged();
}

namespace {

// Whether `folder` is `volume` or lies inside it, by whole components.
bool holds(const std::filesystem::path& volume, const std::filesystem::path& folder) {
    // Comparing components keeps "/data/a" from holding "/data/ab", which a plain text prefix
    // would accept.
    auto v = volume.begin(), f = folder.begin();
    for (; v != volume.end(); ++v, ++f) {
        if (v->empty()) continue; // a trailing "/"
        if (f == folder.end() || *v != *f) return false;
    }
    return true;
}

} // namespace

std::vector<StorageHealth> HardwareViewModel::shownStorage(std::vector<StorageHealth> volumes,
                                                           const std::optional<VolumeCapacity>& homeCapacity,
                                                           const std::filesystem::path& home) {
    if (!homeCapacity || home.empty() || !home.is_absolute()) return volumes;
    // The innermost mounted volume holding the home folder.
    StorageHealth* holding = nullptr;
    std::size_t depth = 0;
    for (auto& v : volumes) {
        const std::filesystem::path mount(v.id);
        if (!mount.is_absolute() || !holds(mount, home)) continue;
        const auto parts = static_cast<std::size_t>(std::distance(mount.begin(), mount.end()));
        // More components means deeper: for a home of "/home/me", "/" counts 1 and "/home" counts
        // 2, so "/home" wins. On a tie the earlier volume stays.
        if (!holding || parts > depth) {
            holding = &v;
            depth = parts;
        }
    }
    if (holding) holding->space = *homeCapacity;
    return volumes;
}

bool HardwareViewModel::updateStorage() {
    auto shown = shownStorage(detail_.storage.empty() ? staticStorage_ : detail_.storage, homeCapacity_, home_);
    const bool same = shown.size() == storage_.size() && std::equal(shown.begin(), shown.end(), storage_.begin(),
                                                                    [](const StorageHealth& a, const StorageHealth& b) {
                                                                        // Order matters too: the same volumes listed
                                                                        // differently count as a change. Other fields are
                                                                        // not compared, as a detail pass announces them
                                                                        // through changed() anyway.
                                                                        return a.id == b.id && a.space == b.space;
                                                                    });
    storage_ = std::move(shown);
    return !same;
}

void HardwareViewModel::publishStatic(HardwareStaticFacts facts) {
    staticInFlight_ = false;
    profile_ = std::move(facts.profile);
    staticStorage_ = std::move(facts.storage);
    // The result is ignored because changed() below covers the storage as well.
    updateStorage();
    details_ = std::move(facts.details);
    smart_ = std::move(facts.smart);
    displays_ = sources_->displays();
    loaded_ = true;
    emit changed();
}

void HardwareViewModel::publishHealth(HardwareReadings r) {
    detail_ = std::move(r.detail);
    homeCapacity_ = r.homeCapacity;
    home_ = std::move(r.home);
    updateStorage();
    freqP_ = r.frequencies ? r.frequencies->performance : std::nullopt;
    freqE_ = r.frequencies ? r.frequencies->efficiency : std::nullopt;
    thermal_ = r.thermal;
    // The finite check matters for infinity, which would pass the threshold below and stay in the
    // history. The sign is dropped, so -12.5 W is stored as 12.5.
    if (const auto& battery = detail_.battery; battery && battery->powerWatts && std::isfinite(*battery->powerWatts)) {
        const double magnitude = std::fabs(*battery->powerWatts);
        if (magnitude > 0.01) powerHistory_.push_back(magnitude);
        // Drops the oldest entries: with 49 stored and a cap of 48, the first one goes.
        if (powerHistory_.size() > static_cast<std::size_t>(powerCap))
            powerHistory_.erase(powerHistory_.begin(), powerHistory_.end() - powerCap);
    }
    emit changed();
}

std::optional<double> HardwareViewModel::temperature(TempReading::Category category) const {
    double sum = 0;
    int count = 0;
    for (const auto& t : detail_.temperatures) {
        if (t.category != category || !t.hasValue()) continue;
        sum += t.celsius;
        ++count;
    }
    // Without this the mean would divide zero by zero.
    if (count == 0) return std::nullopt;
    return sum / count;
}

} // namespace ovra
