#pragma once
// Reads the Wi-Fi association: NetworkManager over the system bus, else /proc/net/wireless.
#include "platform/network/WifiReading.h"

#include <QString>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace ovra {

class WifiReader {
public:
    virtual ~WifiReader() = default;
    // Absent when there is no Wi-Fi interface. Blocking; call off the GUI thread when possible.
    virtual std::optional<WifiReading> read() = 0;
};

class LinuxWifiReader final : public WifiReader {
public:
    // `busService` empty skips NetworkManager (tests, machines without a system bus).
    explicit LinuxWifiReader(std::filesystem::path root = "/",
                             QString busService = QStringLiteral("org.freedesktop.NetworkManager"));
    std::optional<WifiReading> read() override;

private:
    std::optional<WifiReading> readNetworkManager() const;
    std::filesystem::path root_;
    QString busService_;
};

// Helpers for NetworkManager's access-point properties.
// Channel number of a centre frequency in MHz (2.4, 5 and 6 GHz bands); absent otherwise.
std::optional<int> wifiChannelFromFrequency(std::uint32_t megahertz);
// NetworkManager's strength (0..100, a linear map of -90..-20 dBm) back to dBm; 0 for 0.
int wifiRssiFromStrength(int strengthPercent);
// The scheme from the privacy flag and the WPA / RSN key-management flags.
WifiSecurity wifiSecurityFromFlags(std::uint32_t apFlags, std::uint32_t wpaFlags, std::uint32_t rsnFlags);

// The first interface line of /proc/net/wireless: absent without one. Only the signal level is
// known there; a level that is not a plausible dBm figure reads as 0.
std::optional<WifiReading> parseProcNetWireless(std::string_view text);

} // namespace ovra
