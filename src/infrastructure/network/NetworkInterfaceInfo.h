#pragma once
// One network interface as the network and hardware pages show it.
#include <optional>
#include <string>
#include <string_view>

namespace ovra {

struct NetworkInterfaceInfo {
    // Raw values order the list (code-point order of the texts).
    enum class Kind { wifi, ethernet, cellular, loopback, vpn, other };

    std::string id; // the kernel's interface name
    std::string displayName;
    Kind type = Kind::other;
    bool isActive = false; // has an IPv4 or a non-link-local IPv6 address
    std::optional<std::string> ipv4;
    std::optional<std::string> ipv6;
    std::optional<std::string> macAddress;
    // The rates of the live monitor's latest tick (SystemSnapshot::netInterfaces).
    double downBytesPerSec = 0;
    double upBytesPerSec = 0;
    // Whether these rates count toward the machine's network rates (a physical link); those of a
    // tunnel, bridge or container link are also counted on the link beneath it.
    bool counted = false;

    static std::string_view rawValue(Kind kind);
    static std::optional<Kind> kindFromRawValue(std::string_view raw);
    // Symbol name for the screens.
    static std::string_view icon(Kind kind);

    friend bool operator==(const NetworkInterfaceInfo&, const NetworkInterfaceInfo&) = default;
};

} // namespace ovra
