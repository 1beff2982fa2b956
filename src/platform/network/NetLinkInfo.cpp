/*
 * Classifies an interface from its sysfs folder: the helpers turn missing or unreadable entries
 * into neutral values, and readNetLinkInfo() runs them through an ordered chain of tests in which
 * the first match decides.
 */
#include "platform/network/NetLinkInfo.h"

#include "common/Text.h"
#include "platform/kernel/SysFiles.h"

#include <string_view>
#include <system_error>

namespace ovra {

namespace {

// ARPHRD_* values of <linux/if_arp.h>.
constexpr int kArpEther = 1;
constexpr int kArpPpp = 512;
constexpr int kArpTunnel = 768;
constexpr int kArpTunnel6 = 769;
constexpr int kArpSit = 776;
constexpr int kArpIpGre = 778;
constexpr int kArpLoopback = 772;
constexpr int kArpRawIp = 519;
constexpr int kArpNone = 65534;

// -1 stands for missing or out of range and equals none of the constants above, so the type tests
// simply fail.
int readType(const std::filesystem::path& dir) {
    const auto type = sysfiles::readInt(dir / "type");
    return type && *type >= 0 && *type <= 0xFFFF ? static_cast<int>(*type) : -1;
}

std::string readDevType(const std::filesystem::path& dir) {
    const auto text = sysfiles::readSmall(dir / "uevent", 16 * 1024);
    if (!text) return {};
    for (const auto line : sysfiles::lines(*text))
        if (startsWith(line, "DEVTYPE=")) return std::string(trimAscii(line.substr(8)));
    return {};
}

// Looks at the entry itself without following it, so a link counts even if its target cannot be
// reached. Errors count as absent.
bool entryExists(const std::filesystem::path& p) {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(p, ec));
}

bool startsWithAny(std::string_view name, std::initializer_list<std::string_view> prefixes) {
    for (auto p : prefixes)
        if (startsWith(name, p)) return true;
    return false;
}

} // namespace

NetLinkInfo readNetLinkInfo(const std::filesystem::path& root, const std::string& name) {
    NetLinkInfo info;
    // The name becomes a path component, so anything that could point outside the folder is
    // refused.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) return info;
    const auto dir = sysfiles::under(root, "/sys/class/net") / name;
    if (!entryExists(dir)) return info;

    const int type = readType(dir);
    const std::string devType = readDevType(dir);
    info.isVirtual = !entryExists(dir / "device");

    // The order matters. Wi-Fi adapters usually report the Ethernet type too, and so do tap
    // devices, so both are tested before Ethernet. A bridge has that type but no device entry and
    // ends as other.
    if (type == kArpLoopback) {
        info.kind = NetLinkKind::loopback;
    } else if (entryExists(dir / "wireless") || entryExists(dir / "phy80211") || devType == "wlan") {
        info.kind = NetLinkKind::wifi;
    } else if (devType == "wwan" || type == kArpRawIp || startsWith(name, "wwan")) {
        info.kind = NetLinkKind::cellular;
    } else if (devType == "wireguard" || entryExists(dir / "tun_flags") || type == kArpNone || type == kArpPpp ||
               type == kArpTunnel || type == kArpTunnel6 || type == kArpSit || type == kArpIpGre ||
               startsWithAny(name, {"tun", "tap", "wg", "ppp", "ipsec"})) {
        info.kind = NetLinkKind::vpn;
    } else if (type == kArpEther && !info.isVirtual) {
        info.kind = NetLinkKind::ethernet;
    } else {
        info.kind = NetLinkKind::other;
    }
    return info;
}

} // namespace ovra
