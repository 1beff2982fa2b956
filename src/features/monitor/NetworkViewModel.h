#pragma once
// The network page's live state: the interfaces with their rates and the Wi-Fi link, read once
// a second on the serial lane "app.ovra.network", and the latency and public address, probed
// at start and then every tenth sample off the GUI thread. A read or probe still running is
// never started again: a slow source skips its turns instead of piling up work, and each
// probe publishes on its own. Members are used on the GUI thread; changed() announces every
// publication.
#include "infrastructure/network/NetworkInterfaceInfo.h"
#include "infrastructure/network/WiFiInfo.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ovra {

class BackgroundLane;
class NetworkInfoService;

// The blocking reads the model makes; any thread. The live set wraps one NetworkInfoService.
struct NetworkReads {
    std::function<std::vector<NetworkInterfaceInfo>()> interfaces;
    std::function<std::optional<WiFiInfo>()> wifi;
    std::function<std::optional<double>()> ping;
    std::function<std::optional<std::string>()> publicIP;
    std::string pingHost;

    static NetworkReads of(std::shared_ptr<NetworkInfoService> service);
};

class NetworkViewModel : public QObject {
    Q_OBJECT
public:
    struct Options {
        // Run every read on the calling thread (tests); the timer is then driven by hand.
        bool inline_ = false;
    };

    explicit NetworkViewModel(NetworkReads reads, QObject* parent = nullptr);
    NetworkViewModel(NetworkReads reads, Options options, QObject* parent = nullptr);
    ~NetworkViewModel() override;

    // Begins sampling; nothing when already running.
    void start();
    // Ends sampling; nothing when not running. Probes under way still publish.
    void stop();
    bool running() const { return running_; }

    // One firing of the one-second timer.
    void timerFired();
    // Looks the public address up again now (the user asked to after a failure); nothing while
    // a lookup is under way.
    void retryPublicIP();

    // Where the public address lookup stands: under way with nothing found yet, found (the
    // last address found stays shown), or failed with nothing to show.
    enum class PublicIPState { fetching, found, failed };
    PublicIPState publicIPState() const { return publicIPState_; }

    const std::vector<NetworkInterfaceInfo>& interfaces() const { return interfaces_; }
    const std::optional<WiFiInfo>& wifi() const { return wifi_; }
    const std::optional<std::string>& publicIP() const { return publicIP_; }
    const std::optional<double>& ping() const { return ping_; }
    const std::string& pingHost() const { return reads_->pingHost; }
    long long slowTick() const { return slowTick_; }
    int slowProbesStarted() const { return slowProbes_; }

    double totalDown() const;
    double totalUp() const;
    std::optional<std::string> primaryIPv4() const;

signals:
    void changed();

private:
    void refresh();
    void refreshSlow();
    void publish(std::vector<NetworkInterfaceInfo> list, std::optional<WiFiInfo> wifi);
    void takePublicIP(std::optional<std::string> address);

    std::shared_ptr<const NetworkReads> reads_;
    Options options_;
    std::unique_ptr<BackgroundLane> lane_;
    QTimer timer_;
    bool running_ = false;
    bool readPending_ = false;
    bool pingPending_ = false;
    bool addressPending_ = false;
    long long slowTick_ = 0;
    int slowProbes_ = 0;

    std::vector<NetworkInterfaceInfo> interfaces_;
    std::optional<WiFiInfo> wifi_;
    std::optional<std::string> publicIP_;
    PublicIPState publicIPState_ = PublicIPState::fetching;
    bool retrying_ = false;
    std::optional<double> ping_;
};

} // namespace ovra
