#pragma once
// One raw reading of the machine's Wi-Fi interface, before the service decides what counts.
#include <cstdint>
#include <optional>
#include <string>

namespace ovra {

// Security schemes, numbered as the Wi-Fi service's label table numbers them.
enum class WifiSecurity : int {
    none = 0,
    wep = 1,
    wpaPersonal = 2,
    wpaPersonalMixed = 3,
    wpa2Personal = 4,
    personal = 5,
    dynamicWep = 6,
    wpaEnterprise = 7,
    wpaEnterpriseMixed = 8,
    wpa2Enterprise = 9,
    enterprise = 10,
    wpa3Personal = 11,
    wpa3Enterprise = 12,
    wpa3Transition = 13,
    owe = 14,
    oweTransition = 15,
    unknown = 0x7fffffff,
};

struct WifiReading {
    std::optional<std::string> ssid; // absent when hidden or not joined
    std::optional<std::string> bssid;
    int rssi = 0;               // dBm; 0 when unknown
    std::optional<int> channel; // absent without a current channel
    double transmitRate = 0;    // Mbit/s; 0 when unknown
    WifiSecurity security = WifiSecurity::unknown;
    std::optional<std::string> interfaceName; // the kernel's name of the adapter read ("wlan0")
};

} // namespace ovra
