#include "infrastructure/network/NetworkSources.h"

namespace ovra {

NetworkSources NetworkSources::system(const std::filesystem::path& procRoot, const std::filesystem::path& sysRoot) {
    NetworkSources s;
    s.counters = [procRoot] { return readNetDevCounters(procRoot); };
    s.addresses = [] { return listInterfaceAddresses(); };
    s.linkInfo = [sysRoot](const std::string& name) { return readNetLinkInfo(sysRoot, name); };
    s.wifi = std::make_shared<LinuxWifiReader>(procRoot);
    return s;
}

} // namespace ovra
