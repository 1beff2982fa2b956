#pragma once
// What kind of link a network interface is, from /sys/class/net/<name>.
#include <filesystem>
#include <string>

namespace ovra {

enum class NetLinkKind { wifi, ethernet, cellular, loopback, vpn, other };

struct NetLinkInfo {
    NetLinkKind kind = NetLinkKind::other;
    // No hardware device behind it (bridges, veth pairs, tunnels, container links): such
    // interfaces are hidden from lists unless they carry an address and stay out of totals.
    bool isVirtual = true;
};

// Reads <root>/sys/class/net/<name>: the ARP hardware "type", "uevent" DEVTYPE, the
// "wireless" / "phy80211" entries and the "device" link. A missing folder gives an `other`
// virtual link; a name that would leave the folder is treated the same. Any thread.
NetLinkInfo readNetLinkInfo(const std::filesystem::path& root, const std::string& name);

} // namespace ovra
