#pragma once
// The platform queries behind NetworkInfoService, replaceable for tests.
#include "platform/network/InterfaceAddressList.h"
#include "platform/network/NetDevCounters.h"
#include "platform/network/NetLinkInfo.h"
#include "platform/network/WifiReader.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ovra {

struct NetworkSources {
    std::function<std::optional<InterfaceCounterMap>()> counters;
    std::function<std::vector<InterfaceAddressEntry>()> addresses;
    std::function<NetLinkInfo(const std::string& name)> linkInfo;
    std::shared_ptr<WifiReader> wifi;

    // The running system: /proc/net/dev, getifaddrs, /sys/class/net, NetworkManager.
    static NetworkSources system(const std::filesystem::path& root = "/");
};

} // namespace ovra
