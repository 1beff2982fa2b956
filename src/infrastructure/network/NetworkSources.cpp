#include "infrastructure/network/NetworkSources.h"

namespace ovra {

NetworkSources NetworkSources::system(const std::filesystem::path& root) {
    NetworkSources s;
    s.counters = [root] { return readNetDevCounters(root); };
    s.addresses = [] { return listInterfaceAddresses(); };
    s.linkInfo = [root](const std::string& name) { return readNetLinkInfo(root, name); };
    s.wifi = std::make_shared<LinuxWifiReader>(root);
    return s;
}

} // namespace ovra
