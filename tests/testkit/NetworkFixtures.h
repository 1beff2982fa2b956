#pragma once
// Network adapters as the network service reports them, for the screens' and models' tests.
#include "infrastructure/network/NetworkInterfaceInfo.h"

#include <optional>
#include <string>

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
    return i;
}

} // namespace ovra::test
