#pragma once
// One full network reading for a screen; the service hands its parts out separately.
#include "infrastructure/NetworkInterfaceInfo.h"
#include "infrastructure/WiFiInfo.h"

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
