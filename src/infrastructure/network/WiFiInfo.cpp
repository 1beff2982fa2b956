/*
 * Turns a raw Wi-Fi reading into the record for the pages, in which an unknown figure is absent
 * instead of 0.
 */
#include "infrastructure/network/WiFiInfo.h"

#include <algorithm>

namespace ovra {

std::optional<double> WiFiInfo::signalFraction() const {
    if (!rssi) return std::nullopt;
    // -90 dBm gives 0, -60 gives 0.5 and -30 gives 1; a stronger -20 is held at 1.
    return std::clamp((*rssi + 90) / 60.0, 0.0, 1.0);
}

std::optional<std::string> WiFiInfo::securityString(WifiSecurity security) {
    switch (security) {
    case WifiSecurity::none: return "开放";
    case WifiSecurity::wep: return "WEP";
    case WifiSecurity::wpaPersonal:
    case WifiSecurity::wpaPersonalMixed: return "WPA";
    case WifiSecurity::wpa2Personal: return "WPA2";
    case WifiSecurity::wpaEnterprise:
    case WifiSecurity::wpa2Enterprise:
    case WifiSecurity::enterprise:
    case WifiSecurity::wpa3Enterprise: return "企业级";
    case WifiSecurity::wpa3Personal: return "WPA3";
    default: return std::nullopt;
    }
}

std::optional<WiFiInfo> WiFiInfo::fromReading(const WifiReading& r) {
    // An RSSI of 0 stands for no reading, here and below; any one of the three signs is enough to
    // keep the record.
    if (!r.ssid && r.rssi == 0 && !r.channel) return std::nullopt;
    WiFiInfo info;
    info.interfaceName = r.interfaceName;
    info.ssid = r.ssid;
    info.bssid = r.bssid;
    if (r.rssi != 0) info.rssi = r.rssi;
    info.channel = r.channel;
    // A rate of 0 or less is left absent.
    if (r.transmitRate > 0) info.txRate = r.transmitRate;
    info.security = securityString(r.security);
    return info;
}

} // namespace ovra
