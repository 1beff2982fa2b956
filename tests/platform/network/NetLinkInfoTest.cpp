/*
 * Builds a small sys/class/net tree and checks the kind of link, and whether it is virtual, that
 * readNetLinkInfo derives from its entries.
 */
#include "platform/network/NetLinkInfo.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>

using namespace ovra;

namespace {

// One interface to lay out. A null type or marker leaves that entry out, while a null uevent gives
// an empty file.
struct Link {
    const char* name;
    const char* type;
    const char* uevent;
    bool device;
    const char* marker; // extra entry such as "wireless" or "tun_flags"
};

void build(const test::TempDir& root, const Link& l) {
    const std::string dir = std::string("sys/class/net/") + l.name + "/";
    if (l.type) root.write(dir + "type", std::string(l.type) + "\n");
    root.write(dir + "uevent", l.uevent ? l.uevent : "");
    if (l.device) root.mkdir(dir + "device");
    // Made as a directory whatever the marker is, so its presence alone has to be enough.
    if (l.marker) root.mkdir(dir + l.marker);
}

} // namespace

TEST(NetLinkInfo, KindAndVirtualityFromSysfs) {
    test::TempDir root;
    // The links with a device entry are the ones expected not to be virtual. Type 1 alone does not
    // settle the kind: enp3s0 and veth12ab share it, yet only the first is ethernet.
    const Link links[] = {
        {"lo", "772", "INTERFACE=lo\n", false, nullptr},
        {"wlp2s0", "1", "DEVTYPE=wlan\nINTERFACE=wlp2s0\n", true, "wireless"},
        {"wlan1", "1", "", true, "phy80211"},
        {"enp3s0", "1", "INTERFACE=enp3s0\n", true, nullptr},
        {"wwan0", "519", "DEVTYPE=wwan\n", true, nullptr},
        {"wg0", "65534", "DEVTYPE=wireguard\n", false, nullptr},
        {"tun0", "65534", "", false, "tun_flags"},
        {"ppp0", "512", "", false, nullptr},
        {"docker0", "1", "DEVTYPE=bridge\n", false, nullptr},
        {"veth12ab", "1", "", false, nullptr},
    };
    for (const auto& l : links) build(root, l);

    struct Expect {
        const char* name;
        NetLinkKind kind;
        bool isVirtual;
    } const cases[] = {
        {"lo", NetLinkKind::loopback, true},      {"wlp2s0", NetLinkKind::wifi, false},    {"wlan1", NetLinkKind::wifi, false},
        {"enp3s0", NetLinkKind::ethernet, false}, {"wwan0", NetLinkKind::cellular, false}, {"wg0", NetLinkKind::vpn, true},
        {"tun0", NetLinkKind::vpn, true},         {"ppp0", NetLinkKind::vpn, true},        {"docker0", NetLinkKind::other, true},
        {"veth12ab", NetLinkKind::other, true},   {"missing0", NetLinkKind::other, true},  {"..", NetLinkKind::other, true},
        {"../../etc", NetLinkKind::other, true},
    };
    // A name without a directory, and names that would lead out of sys/class/net, give the same
    // answer: other and virtual.
    for (const auto& c : cases) {
        const auto info = readNetLinkInfo(root.path(), c.name);
        EXPECT_EQ(info.kind, c.kind) << c.name;
        EXPECT_EQ(info.isVirtual, c.isVirtual) << c.name;
    }
}
