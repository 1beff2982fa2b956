#pragma once
// One full network reading for a screen; the service hands its parts out separately.
#include "infrastructure/network/NetworkInterfaceInfo.h"
#include "infrastructure/network/WiFiInfo.h"

#include <optional>
#include <string>
#include <vector>

namespace ovra {

struct NetworkDetail {
    std::vector<NetworkInterfaceInfo> interfaces;
    std::optional<WiFiInfo> wifi;
    std::optional<std::string> publicIP;
    std::string pingHost;
    std::optional<double> pingMilliseconds;
};

} // namespace ovra
