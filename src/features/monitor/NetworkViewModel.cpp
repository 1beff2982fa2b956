#include "features/monitor/NetworkViewModel.h"

#include "infrastructure/BackgroundCall.h"
#include "infrastructure/network/NetworkInfoService.h"

#include <QPointer>

namespace ovra {

NetworkReads NetworkReads::of(std::shared_ptr<NetworkInfoService> service) {
    NetworkReads r;
    r.pingHost = service ? service->pingHost() : std::string{};
    r.interfaces = [service] { return service ? service->interfaces() : std::vector<NetworkInterfaceInfo>{}; };
    r.wifi = [service] { return service ? service->wifi() : std::nullopt; };
    r.ping = [service] { return service ? service->ping() : std::nullopt; };
    r.publicIP = [service] { return service ? service->publicIP() : std::nullopt; };
    return r;
}

NetworkViewModel::NetworkViewModel(NetworkReads reads, QObject* parent) : NetworkViewModel(std::move(reads), Options{}, parent) {}

NetworkViewModel::NetworkViewModel(NetworkReads reads, Options options, QObject* parent)
    : QObject(parent), reads_(std::make_shared<const NetworkReads>(std::move(reads))), options_(options) {
    if (!options_.inline_) lane_ = std::make_unique<BackgroundLane>("app.ovra.network");
    timer_.setInterval(1000);
    connect(&timer_, &QTimer::timeout, this, &NetworkViewModel::timerFired);
}

// The lane finishes what is queued; its results find no model and are dropped.
NetworkViewModel::~NetworkViewModel() = default;

void NetworkViewModel::start() {
    if (running_) return;
    running_ = true;
    // The first read only seeds the service's counters, so the next rates cover this moment on.
    if (options_.inline_) {
        if (reads_->interfaces) reads_->interfaces();
    } else {
        lane_->submit([reads = reads_] {
            if (reads->interfaces) reads->interfaces();
        });
    }
    refresh();
    if (!options_.inline_) timer_.start();
    refreshSlow();
}

void NetworkViewModel::stop() {
    if (!running_) return;
    running_ = false;
    timer_.stop();
}

void NetworkViewModel::timerFired() {
    if (running_) refresh();
}

void NetworkViewModel::publish(std::vector<NetworkInterfaceInfo> list, std::optional<WiFiInfo> wifi) {
    interfaces_ = std::move(list);
    wifi_ = std::move(wifi);
    emit changed();
}

void NetworkViewModel::refresh() {
    const auto read = [reads = reads_] {
        auto list = reads->interfaces ? reads->interfaces() : std::vector<NetworkInterfaceInfo>{};
        auto wifi = reads->wifi ? reads->wifi() : std::nullopt;
        return std::make_pair(std::move(list), std::move(wifi));
    };
    if (options_.inline_) {
        auto [list, wifi] = read();
        publish(std::move(list), std::move(wifi));
    } else {
        QPointer<NetworkViewModel> guard(this);
        lane_->submit([read, guard] {
            auto result = std::make_shared<decltype(read())>(read());
            postToGui(guard, [guard, result] { guard->publish(std::move(result->first), std::move(result->second)); });
        });
    }
    ++slowTick_;
    if (slowTick_ % 10 == 0) refreshSlow();
}

void NetworkViewModel::refreshSlow() {
    ++slowProbes_;
    // Both probes run at once; the results are published together when the later one ends.
    struct Probe {
        std::optional<double> ping;
        std::optional<std::string> address;
        int pending = 2;
    };
    auto probe = std::make_shared<Probe>();
    const auto finish = [this, probe] {
        if (--probe->pending > 0) return;
        ping_ = probe->ping;
        takePublicIP(std::move(probe->address));
        emit changed();
    };
    if (options_.inline_) {
        probe->ping = reads_->ping ? reads_->ping() : std::nullopt;
        finish();
        probe->address = reads_->publicIP ? reads_->publicIP() : std::nullopt;
        finish();
        return;
    }
    runInBackground(
        this, [reads = reads_](std::stop_token) { return reads->ping ? reads->ping() : std::nullopt; },
        [probe, finish](std::optional<double> ms) {
            probe->ping = ms;
            finish();
        });
    runInBackground(
        this, [reads = reads_](std::stop_token) { return reads->publicIP ? reads->publicIP() : std::nullopt; },
        [probe, finish](std::optional<std::string> address) {
            probe->address = std::move(address);
            finish();
        });
}

void NetworkViewModel::takePublicIP(std::optional<std::string> address) {
    if (address) {
        publicIP_ = std::move(address);
        publicIPState_ = PublicIPState::found;
    } else if (!publicIP_) {
        publicIPState_ = PublicIPState::failed;
    }
}

void NetworkViewModel::retryPublicIP() {
    if (retrying_) return;
    retrying_ = true;
    if (!publicIP_) publicIPState_ = PublicIPState::fetching;
    emit changed();
    const auto done = [this](std::optional<std::string> address) {
        retrying_ = false;
        takePublicIP(std::move(address));
        emit changed();
    };
    if (options_.inline_) {
        done(reads_->publicIP ? reads_->publicIP() : std::nullopt);
        return;
    }
    runInBackground(
        this, [reads = reads_](std::stop_token) { return reads->publicIP ? reads->publicIP() : std::nullopt; }, done);
}

double NetworkViewModel::totalDown() const {
    double sum = 0;
    for (const auto& i : interfaces_) sum += i.downBytesPerSec;
    return sum;
}

double NetworkViewModel::totalUp() const {
    double sum = 0;
    for (const auto& i : interfaces_) sum += i.upBytesPerSec;
    return sum;
}

std::optional<std::string> NetworkViewModel::primaryIPv4() const {
    for (const auto& i : interfaces_)
        if (i.isActive && i.ipv4) return i.ipv4;
    return std::nullopt;
}

} // namespace ovra
