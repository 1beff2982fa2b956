#pragma once
// Reads the Wi-Fi association: NetworkManager over the system bus, else /proc/net/wireless.
#include "platform/network/WifiReading.h"

#include <QString>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace ovra {

class WifiReader {
public:
    virtual ~WifiReader() = default;
    // Absent when there is no Wi-Fi interface. Blocking; call off the GUI thread when possible.
    virtual std::optional<WifiReading> read() = 0;
};

// NetworkManager is asked for two property sets a reading: the Wi-Fi device's (its access
// point and bit rate) and the access point's. The device is found once and remembered.
class LinuxWifiReader final : public WifiReader {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // How long a found Wi-Fi device, or the finding that there is none, is trusted before the
    // devices are listed again: an adapter plugged in, or one that joins while the remembered
    // one stays unjoined, shows within this time. Listing costs a call per device, so it is not
    // done every second; a remembered device that is gone or no longer Wi-Fi is looked for again
    // at once.
    static constexpr std::chrono::seconds deviceSearchPeriod{30};
    // How long the bus is left alone once NetworkManager (or the bus itself) failed to answer:
    // a machine without it costs no bus traffic, and /proc/net/wireless answers meanwhile.
    static constexpr std::chrono::seconds busRetryDelay{30};

    // `busService` empty skips NetworkManager (tests, machines without a system bus).
    // `busAddress` empty is the system bus; tests give the address of a bus of their own.
    explicit LinuxWifiReader(std::filesystem::path root = "/",
                             QString busService = QStringLiteral("org.freedesktop.NetworkManager"), std::string busAddress = {},
                             Clock clock = &std::chrono::steady_clock::now);
    ~LinuxWifiReader() override;
    LinuxWifiReader(const LinuxWifiReader&) = delete;
    LinuxWifiReader& operator=(const LinuxWifiReader&) = delete;

    // Keeps the remembered device and the pause between readings. The network model reads from
    // one worker at a time, but NetworkSources::system() hands the same reader to the hardware
    // page's service too, which reads on a worker of its own: readings take a lock and wait
    // for one another.
    std::optional<WifiReading> read() override;

private:
    std::optional<WifiReading> readNetworkManager(std::chrono::steady_clock::time_point now);
    void forgetDevice();

    std::filesystem::path root_;
    QString busService_;
    std::string busAddress_;
    QString connectionName_; // of the connection to busAddress_
    Clock clock_;

    std::mutex lock_; // guards what follows
    QString device_;  // object path of the Wi-Fi device found; empty when there was none
    std::optional<std::string> deviceName_;
    std::optional<std::chrono::steady_clock::time_point> searchedAt_;
    std::optional<std::chrono::steady_clock::time_point> quietUntil_; // the bus is not asked before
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
