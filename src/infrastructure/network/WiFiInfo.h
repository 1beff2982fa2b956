#pragma once
// The Wi-Fi association as the network and hardware pages show it.
#include "platform/network/WifiReading.h"

#include <optional>
#include <string>

namespace ovra {

struct WiFiInfo {
    std::optional<std::string> ssid;
    std::optional<std::string> bssid;
    std::optional<int> rssi; // dBm
    std::optional<int> channel;
    std::optional<double> txRate; // Mbit/s
    std::optional<std::string> security;
    std::optional<std::string> interfaceName; // the adapter this record belongs to, when known

    // (rssi + 90) / 60 within 0 ... 1; absent without an RSSI.
    std::optional<double> signalFraction() const;

    // Short label of a security scheme; absent for schemes without one.
    static std::optional<std::string> securityString(WifiSecurity security);
    // Absent when the reading shows no association (no SSID, no RSSI and no channel).
    static std::optional<WiFiInfo> fromReading(const WifiReading& reading);

    friend bool operator==(const WiFiInfo&, const WiFiInfo&) = default;
};

} // namespace ovra
