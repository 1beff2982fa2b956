/*
 * Drives the network information service over fixture files, a hand-moved clock and loopback
 * servers, so the expected values do not depend on the host's own interfaces. The interface tests
 * write kernel-style counters and link directories, call the service repeatedly and check the
 * list, the rates between calls and when addresses and link kinds are read again. Others swap in a
 * Wi-Fi reader, probe a local listener, or answer public address requests with good, bad or no
 * replies. The order of calls matters, because a service remembers its previous counters, its
 * address details and its last public address.
 */
#include "LoopbackHttpServer.h"
#include "SourceLanguage.h"
#include "infrastructure/network/NetworkInfoService.h"
#include "platform/settings/Defaults.h"
#include "testkit/TempDir.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <atomic>
#include <gtest/gtest.h>

using namespace ovra;
using Kind = NetworkInterfaceInfo::Kind;
using Family = InterfaceAddressEntry::Family;

namespace {

// The time sits behind a shared pointer, so a closure from fn() sees each later advance() although
// it was made before it. It starts at 1000 s and moves only when a test moves it.
struct FakeClock {
    std::shared_ptr<std::atomic<double>> seconds = std::make_shared<std::atomic<double>>(1000.0);
    NetworkInfoService::Clock fn() const {
        return [s = seconds] {
            return std::chrono::steady_clock::time_point(
                std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(s->load())));
        };
    }
    void advance(double by) { seconds->store(seconds->load() + by); }
};

// The hardware address stays zeroed here, as only link entries carry one.
InterfaceAddressEntry ip(const char* name, Family f, const char* text) { return InterfaceAddressEntry{name, f, text, {}}; }

// The text stays empty, because a link entry is described by its six hardware bytes alone.
InterfaceAddressEntry link(const char* name, std::array<std::uint8_t, 6> hw) {
    return InterfaceAddressEntry{name, Family::link, {}, hw};
}

// A machine of fixture files: /proc/net/dev with the given counters and /sys/class/net entries.
class FixtureMachine {
public:
    // Builds the directory from which a link's kind is derived. In the listing test type 1 with a
    // device is Ethernet, the same with a wireless directory is Wi-Fi, and type 1 without a device
    // is only "other", so the flag and the marker matter as much as the number.
    void addLink(const std::string& name, const char* type, bool device, const char* marker = nullptr) {
        const std::string dir = "sys/class/net/" + name + "/";
        root_.write(dir + "type", std::string(type) + "\n");
        root_.write(dir + "uevent", "INTERFACE=" + name + "\n");
        if (device) root_.mkdir(dir + "device");
        if (marker) root_.mkdir(dir + marker);
    }
    // Rewrites the whole file, so an interface left out of rows is gone from the machine. Received
    // bytes are the first of the sixteen numbers after the name and sent bytes the ninth, which is
    // why seven zeros stand between them.
    void setCounters(const std::vector<std::tuple<std::string, std::uint64_t, std::uint64_t>>& rows) {
        std::string text = "Inter-|   Receive |  Transmit\n face |bytes packets|bytes packets\n";
        for (const auto& [name, rx, tx] : rows)
            text += name + ": " + std::to_string(rx) + " 0 0 0 0 0 0 0 " + std::to_string(tx) + " 0 0 0 0 0 0 0\n";
        root_.write("proc/net/dev", text);
    }
    // Takes the counters file away; the rates test expects an empty list from this, not the old
    // values.
    void breakCounters() { std::filesystem::remove(root_ / "proc/net/dev"); }
    // Writes the counters as a new file renamed over the old one (which stays open meanwhile
    // under another name).
    void replaceCounters(const std::vector<std::tuple<std::string, std::uint64_t, std::uint64_t>>& rows) {
        // While the old file still exists under its other name, the new one cannot be given the
        // same inode number, so the two stay distinguishable.
        std::filesystem::rename(root_ / "proc/net/dev", root_ / "proc/net/dev.old");
        setCounters(rows);
        std::filesystem::remove(root_ / "proc/net/dev.old");
    }

    NetworkSources sources(std::vector<InterfaceAddressEntry> addresses) const {
        // Starts from the ordinary readers rooted in the fixture directory, then replaces what the
        // fixture files do not describe: the addresses come from the given list, of which the
        // closure keeps its own copy, and there is no Wi-Fi reader.
        auto s = NetworkSources::system(root_.path());
        s.addresses = [addresses] { return addresses; };
        s.wifi.reset();
        return s;
    }

private:
    test::TempDir root_;
};

// The pointer leads into the given list and is null when no id matches. A result kept in a
// variable must outlive it; for a list passed straight from a call it is good only until the end
// of that full expression.
const NetworkInterfaceInfo* find(const std::vector<NetworkInterfaceInfo>& list, const std::string& id) {
    for (const auto& i : list)
        if (i.id == id) return &i;
    return nullptr;
}

// Keeps the list's order, so one comparison checks both membership and sorting.
std::vector<std::string> ids(const std::vector<NetworkInterfaceInfo>& list) {
    std::vector<std::string> out;
    for (const auto& i : list) out.push_back(i.id);
    return out;
}

} // namespace

TEST(NetworkInterfaces, ListsKindsNamesAddressesAndOrder) {
    test::SourceLanguage zh;
    FixtureMachine m;
    m.addLink("lo", "772", false);
    m.addLink("wlp2s0", "1", true, "wireless");
    m.addLink("enp5s0", "1", true);
    m.addLink("enp1s0", "1", true);
    m.addLink("tun4", "65534", false, "tun_flags");
    m.addLink("wg0", "65534", false);
    m.addLink("veth9", "1", false);
    m.addLink("docker0", "1", false);
    m.addLink("wwan0", "519", true);
    m.setCounters({{"lo", 1, 1},
                   {"wlp2s0", 1, 1},
                   {"enp5s0", 1, 1},
                   {"enp1s0", 1, 1},
                   {"tun4", 1, 1},
                   {"wg0", 1, 1},
                   {"veth9", 1, 1},
                   {"docker0", 1, 1},
                   {"wwan0", 1, 1}});
    const std::vector<InterfaceAddressEntry> addresses = {
        ip("lo", Family::ipv4, "127.0.0.1"),
        ip("wlp2s0", Family::ipv6, "fe80::1%wlp2s0"),
        ip("wlp2s0", Family::ipv4, "192.168.1.20"),
        ip("wlp2s0", Family::ipv4, "192.168.1.21"),
        ip("wlp2s0", Family::ipv6, "2001:db8::5%wlp2s0"),
        ip("wlp2s0", Family::ipv6, "2001:db8::6"),
        link("wlp2s0", {0xA0, 0xB1, 0xC2, 0x0D, 0x0E, 0xFF}),
        ip("enp5s0", Family::ipv4, "10.0.0.2"),
        link("enp5s0", {0, 0, 0, 0, 0, 0}),
        ip("enp1s0", Family::ipv6, "FE80::2%enp1s0"), // link-local only: listed, inactive
        ip("tun4", Family::ipv4, "10.8.0.1"),
        ip("docker0", Family::ipv4, "172.17.0.1"),
        // wg0 and veth9 have no address: hidden
    };
    NetworkInfoService service({}, m.sources(addresses));
    const auto list = service.interfaces();

    // The four with an IPv4 address come first, then wwan0 with no address and enp1s0 with only a
    // link-local one. Within the first four the order is not by id, as enp5s0 precedes docker0.
    // wwan0 stays listed without an address, unlike wg0 and veth9; the fixture gives it a device,
    // which those two lack.
    EXPECT_EQ(ids(list), (std::vector<std::string>{"enp5s0", "docker0", "tun4", "wlp2s0", "wwan0", "enp1s0"}));

    const auto* wifi = find(list, "wlp2s0");
    ASSERT_TRUE(wifi);
    EXPECT_EQ(wifi->type, Kind::wifi);
    EXPECT_EQ(wifi->displayName, "Wi-Fi (wlp2s0)");
    EXPECT_EQ(wifi->ipv4, "192.168.1.20");
    EXPECT_EQ(wifi->ipv6, "2001:db8::5"); // first global one, zone dropped
    // Lower case with two digits for each byte, so 0x0D is written 0d.
    EXPECT_EQ(wifi->macAddress, "a0:b1:c2:0d:0e:ff");
    EXPECT_TRUE(wifi->isActive);

    const auto* eth = find(list, "enp5s0");
    ASSERT_TRUE(eth);
    EXPECT_EQ(eth->type, Kind::ethernet);
    EXPECT_EQ(eth->displayName, "以太网 (enp5s0)");
    EXPECT_FALSE(eth->macAddress); // all-zero hardware address

    const auto* linkLocal = find(list, "enp1s0");
    ASSERT_TRUE(linkLocal);
    // A link-local address neither makes the interface active nor is shown as its IPv6 address.
    // The fixture spells it FE80 in upper case, so the prefix has to be recognised whatever its
    // case.
    EXPECT_FALSE(linkLocal->isActive);
    EXPECT_FALSE(linkLocal->ipv6);
    EXPECT_FALSE(linkLocal->ipv4);

    EXPECT_EQ(find(list, "tun4")->displayName, "VPN (tun4)");
    EXPECT_EQ(find(list, "tun4")->type, Kind::vpn);
    EXPECT_EQ(find(list, "docker0")->type, Kind::other);
    EXPECT_EQ(find(list, "docker0")->displayName, "docker0");
    EXPECT_EQ(find(list, "wwan0")->type, Kind::cellular);
    EXPECT_EQ(find(list, "wwan0")->displayName, "蜂窝 (wwan0)");
}

TEST(NetworkInterfaces, RatesSpanTheTimeSinceThePreviousCallOfTheSameInstance) {
    FixtureMachine m;
    m.addLink("enp5s0", "1", true);
    m.addLink("enp6s0", "1", true);
    FakeClock clock;
    NetworkInfoService service({}, m.sources({}), clock.fn());
    NetworkInfoService other({}, m.sources({}), clock.fn());

    m.setCounters({{"enp5s0", 1000, 5000}});
    auto first = service.interfaces();
    // Two links exist under /sys, but only enp5s0 has a counters row: the counters decide which
    // interfaces are listed.
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].downBytesPerSec, 0); // no previous sample
    EXPECT_EQ(first[0].upBytesPerSec, 0);

    // Same instant: no interval, no rate, and the first sample stays the baseline.
    m.setCounters({{"enp5s0", 3000, 6000}});
    EXPECT_EQ(service.interfaces()[0].downBytesPerSec, 0);

    clock.advance(2);
    m.setCounters({{"enp5s0", 7000, 2000}, {"enp6s0", 900, 900}}); // sent counter reset
    auto second = service.interfaces();
    const auto* eth = find(second, "enp5s0");
    ASSERT_TRUE(eth);
    // Measured from the first sample, (7000 - 1000) / 2 s = 3000. Had the call without an interval
    // replaced the baseline, it would be (7000 - 3000) / 2 = 2000.
    EXPECT_DOUBLE_EQ(eth->downBytesPerSec, 3000);
    // Sent bytes fell from 5000 to 2000, which counts as no traffic, not as a negative rate; the
    // received direction is measured all the same.
    EXPECT_EQ(eth->upBytesPerSec, 0);
    const auto* fresh = find(second, "enp6s0"); // appeared since the previous call
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->downBytesPerSec, 0);

    // Another instance keeps its own previous sample.
    EXPECT_EQ(other.interfaces()[0].downBytesPerSec, 0);

    // The links without rates (the live monitor gives them its ticks') leave the baseline alone.
    clock.advance(1);
    m.setCounters({{"enp5s0", 8000, 2000}, {"enp6s0", 900, 900}});
    const auto links = service.links();
    ASSERT_EQ(links.size(), 2u);
    for (const auto& l : links) EXPECT_EQ(l.downBytesPerSec, 0) << l.id;

    // A failed read gives nothing and keeps the baseline: no spike afterwards.
    m.breakCounters();
    EXPECT_TRUE(service.interfaces().empty());
    clock.advance(1);
    m.setCounters({{"enp5s0", 9000, 2000}, {"enp6s0", 900, 900}});
    // The baseline is still the 7000 from the second call. Had the failed read stored an empty
    // sample, enp5s0 would count as new and show 0 here.
    EXPECT_DOUBLE_EQ(find(service.interfaces(), "enp5s0")->downBytesPerSec, 1000); // 2000 bytes over 2 s

    // The counters file kept open between calls: a file replaced meanwhile is read afresh.
    clock.advance(1);
    m.replaceCounters({{"enp5s0", 9500, 2000}, {"enp6s0", 900, 900}});
    // From 9000 to 9500 in 1 s. A handle still reading the old file would find 9000 again and give
    // 0.
    EXPECT_DOUBLE_EQ(find(service.interfaces(), "enp5s0")->downBytesPerSec, 500);
}

// The byte counters are read on every call; the addresses and link kinds once per
// detailLifetime, and at once when an interface comes or goes.
TEST(NetworkInterfaces, AddressesAndKindsAreReadAgainWhenOldOrWhenTheSetChanges) {
    FixtureMachine m;
    m.addLink("enp5s0", "1", true);
    m.addLink("wlp2s0", "1", true, "wireless");
    m.addLink("tun0", "65534", false, "tun_flags");
    auto addresses = std::make_shared<std::vector<InterfaceAddressEntry>>(
        std::vector<InterfaceAddressEntry>{ip("enp5s0", Family::ipv4, "10.0.0.2")});
    // The closures below capture by value, so shared pointers are what lets them and the test use
    // the same counts and the same address list.
    auto addressReads = std::make_shared<int>(0), linkReads = std::make_shared<int>(0);
    auto sources = m.sources({});
    sources.addresses = [addresses, addressReads] {
        ++*addressReads;
        return *addresses;
    };
    // Wraps the fixture's own reader, which is captured before the assignment replaces it, so the
    // kinds still come from the files while each lookup is counted.
    sources.linkInfo = [inner = sources.linkInfo, linkReads](const std::string& name) {
        ++*linkReads;
        return inner(name);
    };
    FakeClock clock;
    NetworkInfoService service({}, sources, clock.fn());
    // Reduces an interface to the four values this test watches, with a dash for a missing IPv4
    // address, so that whole lists can be compared at once.
    const auto shown = [](const std::vector<NetworkInterfaceInfo>& list) {
        std::vector<std::tuple<std::string, Kind, std::string, double>> out;
        for (const auto& i : list) out.emplace_back(i.id, i.type, i.ipv4.value_or("-"), i.downBytesPerSec);
        return out;
    };
    using Shown = std::vector<std::tuple<std::string, Kind, std::string, double>>;

    m.setCounters({{"lo", 0, 0}, {"enp5s0", 1000, 0}, {"wlp2s0", 0, 0}});
    // The result is not needed: this call stores the first counters and details, and the
    // ten-second lifetime runs from here.
    service.interfaces();
    EXPECT_EQ(*addressReads, 1);
    EXPECT_EQ(*linkReads, 2); // not for lo

    // Within the lifetime the new address waits; the rates follow the counters every second.
    *addresses = {ip("enp5s0", Family::ipv4, "10.0.0.2"), ip("wlp2s0", Family::ipv4, "192.168.1.7")};
    // The counter grows by 500 each second, from 1500 at s = 1 to 5500 at s = 9. A steady 500
    // shows that each call measures from the one before it, while Wi-Fi still shows no address
    // because its details are nine seconds old at most.
    for (int s = 1; s <= 9; ++s) {
        clock.advance(1);
        m.setCounters({{"lo", 0, 0}, {"enp5s0", 1000 + 500u * s, 0}, {"wlp2s0", 0, 0}});
        EXPECT_EQ(shown(service.interfaces()),
                  (Shown{{"enp5s0", Kind::ethernet, "10.0.0.2", 500}, {"wlp2s0", Kind::wifi, "-", 0}}))
            << s;
    }
    EXPECT_EQ(*addressReads, 1);
    EXPECT_EQ(*linkReads, 2);

    clock.advance(1); // 10 s after the reading
    // No new counters were written, so enp5s0 stays at 5500 and its rate drops to 0 in the same
    // call that brings the new Wi-Fi address.
    const Shown both{{"enp5s0", Kind::ethernet, "10.0.0.2", 0}, {"wlp2s0", Kind::wifi, "192.168.1.7", 0}};
    EXPECT_EQ(shown(service.interfaces()), both);
    EXPECT_EQ(*addressReads, 2);
    EXPECT_EQ(*linkReads, 4);

    // A new interface is read at once, with its kind and address; so is one that went away.
    *addresses = {ip("enp5s0", Family::ipv4, "10.0.0.2"), ip("wlp2s0", Family::ipv4, "192.168.1.7"),
                  ip("tun0", Family::ipv4, "10.8.0.1")};
    clock.advance(1);
    m.setCounters({{"lo", 0, 0}, {"enp5s0", 5500, 0}, {"tun0", 0, 0}, {"wlp2s0", 0, 0}});
    EXPECT_EQ(shown(service.interfaces()), (Shown{{"enp5s0", Kind::ethernet, "10.0.0.2", 0},
                                                  {"tun0", Kind::vpn, "10.8.0.1", 0},
                                                  {"wlp2s0", Kind::wifi, "192.168.1.7", 0}}));
    EXPECT_EQ(*addressReads, 3);
    clock.advance(1);
    // tun0 is still in the address list and under /sys; dropping its counters row is enough to
    // make it go and to have the details read again.
    m.setCounters({{"lo", 0, 0}, {"enp5s0", 5500, 0}, {"wlp2s0", 0, 0}});
    EXPECT_EQ(shown(service.interfaces()), both);
    EXPECT_EQ(*addressReads, 4);
    // On top of the earlier four come three lookups when tun0 appeared and two after it left: 4 +
    // 3 + 2.
    EXPECT_EQ(*linkReads, 9);
}

TEST(NetworkInterfaces, KindRawValuesAndIcons) {
    const std::pair<Kind, const char*> raws[] = {{Kind::wifi, "wifi"},         {Kind::ethernet, "ethernet"},
                                                 {Kind::cellular, "cellular"}, {Kind::loopback, "loopback"},
                                                 {Kind::vpn, "vpn"},           {Kind::other, "other"}};
    // Checks both directions from one table, so a raw value that is written can also be read back
    // to the same kind.
    for (const auto& [kind, raw] : raws) {
        EXPECT_EQ(NetworkInterfaceInfo::rawValue(kind), raw);
        EXPECT_EQ(NetworkInterfaceInfo::kindFromRawValue(raw), kind);
    }
    // The raw value has to match in case as well, so "WiFi" is not taken for "wifi".
    EXPECT_FALSE(NetworkInterfaceInfo::kindFromRawValue("WiFi"));
    EXPECT_EQ(NetworkInterfaceInfo::icon(Kind::ethernet), "cable.connector");
    EXPECT_EQ(NetworkInterfaceInfo::icon(Kind::other), "network");
}

namespace {

// Answers with whatever the test last put into reading. The test keeps its own pointer to the
// reader, so it can change the answer between calls to one service.
class FakeWifi final : public WifiReader {
public:
    std::optional<WifiReading> reading;
    std::optional<WifiReading> read() override { return reading; }
};

} // namespace

TEST(NetworkWifi, AssociationAndLabels) {
    auto fake = std::make_shared<FakeWifi>();
    NetworkSources sources;
    sources.wifi = fake;
    NetworkInfoService service({}, sources);

    EXPECT_FALSE(service.wifi()); // no Wi-Fi hardware
    fake->reading = WifiReading{};
    EXPECT_FALSE(service.wifi()); // on but not joined

    // The network name is missing, but the other fields still describe a connection, so the record
    // is returned with an empty ssid. The transmit rate of 0 is reported as no rate.
    fake->reading = WifiReading{std::nullopt, "AA:BB:CC:DD:EE:FF", -55, 36, 0, WifiSecurity::wpa2Personal, "wlp2s0"};
    auto hidden = service.wifi();
    ASSERT_TRUE(hidden);
    EXPECT_EQ(hidden->interfaceName, "wlp2s0"); // the adapter the record belongs to
    EXPECT_FALSE(hidden->ssid);
    EXPECT_EQ(hidden->rssi, -55);
    EXPECT_EQ(hidden->channel, 36);
    EXPECT_FALSE(hidden->txRate);
    EXPECT_EQ(hidden->security, "WPA2");
    // The scale is linear from -90 to -30, so -55 gives (-55 + 90) / 60.
    EXPECT_DOUBLE_EQ(*hidden->signalFraction(), 35.0 / 60.0);

    // The reverse case: a name is present while the signal strength is 0. That 0 is treated as no
    // reading, because on the scale it would otherwise show as a full signal.
    fake->reading = WifiReading{"家里", std::nullopt, 0, std::nullopt, 866.7, WifiSecurity::wpa3Transition};
    auto noRssi = service.wifi();
    ASSERT_TRUE(noRssi);
    EXPECT_FALSE(noRssi->rssi);
    EXPECT_FALSE(noRssi->signalFraction());
    EXPECT_EQ(noRssi->txRate, 866.7);
    EXPECT_FALSE(noRssi->security);

    // -20 and -95 lie outside the scale and are held at 1 and 0; -60 is its middle, (-60 + 90) /
    // 60 = 0.5.
    for (auto [rssi, fraction] : {std::pair{-20, 1.0}, {-95, 0.0}, {-90, 0.0}, {-60, 0.5}}) {
        WiFiInfo info;
        info.rssi = rssi;
        EXPECT_DOUBLE_EQ(*info.signalFraction(), fraction) << rssi;
    }

    // Mixed kinds are not treated alike: mixed personal WPA is shown as WPA, while mixed
    // enterprise WPA and the WPA3 transition mode have no label. A kind without a label gives
    // nullopt, not an empty string.
    const std::pair<WifiSecurity, std::optional<std::string>> labels[] = {
        {WifiSecurity::none, "开放"},
        {WifiSecurity::wep, "WEP"},
        {WifiSecurity::wpaPersonal, "WPA"},
        {WifiSecurity::wpaPersonalMixed, "WPA"},
        {WifiSecurity::wpa2Personal, "WPA2"},
        {WifiSecurity::personal, std::nullopt},
        {WifiSecurity::dynamicWep, std::nullopt},
        {WifiSecurity::wpaEnterprise, "企业级"},
        {WifiSecurity::wpaEnterpriseMixed, std::nullopt},
        {WifiSecurity::wpa2Enterprise, "企业级"},
        {WifiSecurity::enterprise, "企业级"},
        {WifiSecurity::wpa3Personal, "WPA3"},
        {WifiSecurity::wpa3Enterprise, "企业级"},
        {WifiSecurity::wpa3Transition, std::nullopt},
        {WifiSecurity::owe, std::nullopt},
        {WifiSecurity::unknown, std::nullopt},
    };
    for (const auto& [security, label] : labels)
        EXPECT_EQ(WiFiInfo::securityString(security), label) << static_cast<int>(security);
}

TEST(NetworkProbe, LatencyToALoopbackListenerAndAClosedPort) {
    QTcpServer server;
    // Port 0 lets the system pick a free port, which is read back below for the endpoint.
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    // A TLS host: whatever comes in is answered with an alert record.
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&] {
        // The socket is a child of the server, so it is cleaned up with it and needs no delete
        // here.
        QTcpSocket* peer = server.nextPendingConnection();
        QObject::connect(peer, &QTcpSocket::readyRead, peer, [peer] {
            peer->readAll();
            // The length is given because the record contains a zero byte, at which a plain C
            // string would end.
            peer->write(QByteArray("\x15\x03\x03\x00\x02\x02\x28", 7));
        });
    });
    NetworkEndpoints endpoints;
    endpoints.pingHost = "127.0.0.1";
    endpoints.pingPort = server.serverPort();
    const auto ms = test::waitFor([&] { return NetworkInfoService(endpoints, NetworkSources{}).ping(); });
    ASSERT_TRUE(ms);
    EXPECT_GE(*ms, 0);

    // The endpoint keeps the port number that was just closed, so the same probe now meets no
    // listener and must give no latency.
    server.close();
    EXPECT_FALSE(test::waitFor([&] { return NetworkInfoService(endpoints, NetworkSources{}).ping(); }));
}

namespace {

// Generous enough for a loaded machine wherever an answer is expected.
NetworkEndpoints echoAt(const test::LoopbackHttpServer& server, int timeoutMs = 5000) {
    NetworkEndpoints e;
    e.publicIPURL = server.url();
    e.publicIPTimeout = std::chrono::milliseconds(timeoutMs);
    return e;
}

} // namespace

TEST(NetworkPublicIP, AcceptsOnlyAnAddressFromASuccessfulAnswerAndCachesIt) {
    test::LoopbackHttpServer server;
    FakeClock clock;
    NetworkInfoService service(echoAt(server), NetworkSources{}, clock.fn());

    // The line ending is part of the body and has to be trimmed before the text can pass as an
    // address.
    server.answer(200, "203.0.113.7\r\n");
    EXPECT_EQ(test::waitFor([&] { return service.publicIP(); }), "203.0.113.7");
    EXPECT_EQ(server.requests(), 1);

    // Fresh for 300 seconds: no new request, even when the service would now answer badly.
    server.answer(500, "oops");
    clock.advance(299);
    EXPECT_EQ(test::waitFor([&] { return service.publicIP(); }), "203.0.113.7");
    EXPECT_EQ(server.requests(), 1);

    // Expired: a failing request gives nothing, keeps the stale text stored, and the next
    // call asks again.
    clock.advance(1);
    // At exactly 300 s the stored address already counts as expired, so this call meets the 500
    // set above.
    EXPECT_FALSE(test::waitFor([&] { return service.publicIP(); }));
    EXPECT_EQ(server.requests(), 2);
    server.answer(200, " 2001:db8::42 \n");
    // An IPv6 address is accepted too, with the blanks around it removed. The third request shows
    // that the failure was not remembered as an answer.
    EXPECT_EQ(test::waitFor([&] { return service.publicIP(); }), "2001:db8::42");
    EXPECT_EQ(server.requests(), 3);
}

TEST(NetworkPublicIP, RejectedAnswers) {
    // The bodies are chosen so that a looser check would let them through. After 64 KiB of blanks
    // comes a good address that trimming would reveal, so only the size limit refuses it, and
    // "127.1" is a short form that some parsers read as 127.0.0.1.
    struct Case {
        const char* what;
        int status;
        QByteArray body;
    } const cases[] = {
        {"error page with an address", 500, "203.0.113.7"},
        {"not found", 404, "203.0.113.7"},
        {"html", 200, "<html><body>203.0.113.7</body></html>"},
        {"empty", 200, "  \n"},
        {"64 characters", 200, QByteArray(64, '1')},
        {"over the body cap", 200, QByteArray(64 * 1024, ' ') + "203.0.113.7"},
        {"short ipv4 form", 200, "127.1"},
        {"not utf-8", 200, "\xff\xfe"},
    };
    // A server and a service for each case, so neither a cached address nor a request count
    // carries over.
    for (const auto& c : cases) {
        test::LoopbackHttpServer server;
        server.answer(c.status, c.body);
        NetworkInfoService service(echoAt(server), NetworkSources{});
        EXPECT_FALSE(test::waitFor([&] { return service.publicIP(); })) << c.what;
        // One request proves that the answer was fetched and turned down, and that a rejected
        // answer is not asked for again within the same call.
        EXPECT_EQ(server.requests(), 1) << c.what;
    }
}

TEST(NetworkPublicIP, AServerThatNeverAnswersTimesOutAndKeepsTheCache) {
    test::LoopbackHttpServer server;
    FakeClock clock;
    // A shorter limit than the usual 5 s, as the test has to sit through it once; the two answered
    // requests must fit into it as well.
    NetworkInfoService service(echoAt(server, 1000), NetworkSources{}, clock.fn());
    server.answer(200, "198.51.100.1");
    EXPECT_EQ(test::waitFor([&] { return service.publicIP(); }), "198.51.100.1");

    // Ages the stored address to its limit, as otherwise the next call would be served from the
    // cache and never reach the silent server.
    clock.advance(300);
    server.neverAnswer();
    EXPECT_FALSE(test::waitFor([&] { return service.publicIP(); }));

    server.answer(200, "198.51.100.2");
    // The service is usable after a timeout: the next call sends a new request and takes its
    // answer.
    EXPECT_EQ(test::waitFor([&] { return service.publicIP(); }), "198.51.100.2");
}

// Checks the parsing without a server. 204 shows that success is not only 200, and a redirect is
// refused even with a good body. Private and loopback addresses pass, while two addresses or a
// zone suffix do not.
TEST(NetworkPublicIP, EchoBodies) {
    EXPECT_EQ(NetworkInfoService::addressFromEcho(204, "10.0.0.1\n"), "10.0.0.1");
    EXPECT_EQ(NetworkInfoService::addressFromEcho(200, "::1"), "::1");
    EXPECT_FALSE(NetworkInfoService::addressFromEcho(301, "10.0.0.1"));
    EXPECT_FALSE(NetworkInfoService::addressFromEcho(200, "10.0.0.1 10.0.0.2"));
    EXPECT_FALSE(NetworkInfoService::addressFromEcho(200, "fe80::1%eth0"));
}

TEST(NetworkEndpointsTest, AddressesComeFromTheSettings) {
    test::TempDir dir;
    // The settings live in a temporary file, and the first read comes before any value is set, so
    // it yields the built-in endpoints.
    Defaults defaults(QString::fromStdString((dir / "Ovra.conf").string()));
    const NetworkEndpoints builtIn = NetworkEndpoints::fromDefaults(defaults);
    EXPECT_FALSE(builtIn.pingHost.empty());
    EXPECT_EQ(builtIn.pingPort, 443);
    EXPECT_EQ(builtIn.probeTimeout, std::chrono::milliseconds(3000));
    EXPECT_EQ(builtIn.publicIPTimeout, std::chrono::milliseconds(4000));
    EXPECT_TRUE(builtIn.publicIPURL.starts_with("https://"));

    defaults.setValue(NetworkEndpoints::pingHostKey, QStringLiteral(" 9.9.9.9 "));
    defaults.setValue(NetworkEndpoints::publicIPURLKey, QStringLiteral("https://echo.example/ip"));
    const NetworkEndpoints chosen = NetworkEndpoints::fromDefaults(defaults);
    // The blanks around the stored host are gone, so a value typed with stray spaces still works.
    EXPECT_EQ(chosen.pingHost, "9.9.9.9");
    EXPECT_EQ(chosen.publicIPURL, "https://echo.example/ip");

    defaults.setValue(NetworkEndpoints::pingHostKey, QString());
    // A stored but empty host counts as not set and falls back to the built-in one.
    EXPECT_EQ(NetworkEndpoints::fromDefaults(defaults).pingHost, builtIn.pingHost);
}
