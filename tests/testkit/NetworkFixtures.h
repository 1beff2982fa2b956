#pragma once
// Network adapters as the network service reports them, for the screens' and models' tests.
#include "infrastructure/monitoring/SystemSnapshot.h"
#include "infrastructure/network/NetworkInterfaceInfo.h"

#include <optional>
#include <string>
#include <vector>

namespace ovra::test {

inline NetworkInterfaceInfo iface(std::string id, std::string name, NetworkInterfaceInfo::Kind kind, bool active,
                                  std::optional<std::string> v4, std::optional<std::string> v6, double down, double up) {
    NetworkInterfaceInfo i;
    i.id = std::move(id);
    i.displayName = std::move(name);
    i.type = kind;
    i.isActive = active;
    i.ipv4 = std::move(v4);
    i.ipv6 = std::move(v6);
    i.downBytesPerSec = down;
    i.upBytesPerSec = up;
    i.counted = kind != NetworkInterfaceInfo::Kind::vpn; // as readRates() below
    return i;
}

// What a tick reads of `links`, as the sampler gives it: each link's own rates and whether they
// count (iface() counts every link but a tunnel, whose traffic its physical link carries too),
// and the machine's rates, the counted links' sums. The live monitor gives the links these rates (LiveMonitor::interfaces).
inline void readRates(SystemSnapshot& s, const std::vector<NetworkInterfaceInfo>& links) {
    s.netInterfaces.clear();
    s.netDownBytesPerSec = s.netUpBytesPerSec = 0;
    for (const auto& l : links) {
        s.netInterfaces[l.id] = {l.downBytesPerSec, l.upBytesPerSec, l.counted};
        if (!l.counted) continue;
        s.netDownBytesPerSec += l.downBytesPerSec;
        s.netUpBytesPerSec += l.upBytesPerSec;
    }
}

} // namespace ovra::test
