/*
 * Checks how frequencies, strengths, access point flags and /proc/net/wireless text become a Wi-Fi
 * reading, and how LinuxWifiReader picks its source for one. The first tests call plain functions
 * with fixed input. The later ones put a fake NetworkManager on a private bus and give the reader
 * a temporary root and a clock that moves only when the test adds to it. They follow a fixed
 * order: drain the recorded calls, advance the clock, read once, then compare both the reading and
 * the calls it cost. Those counts are part of what is tested, so an extra bus question fails a
 * test even when the reading is right.
 */
#include "FakeNetworkManager.h"
#include "platform/network/WifiReader.h"
#include "testkit/TempDir.h"

#include <chrono>
#include <gtest/gtest.h>
#include <memory>

using namespace ovra;
using namespace std::chrono_literals;

namespace {
// Two header lines and one record, as the kernel lays them out. The level column, -70, is the
// figure the tests below expect as the rssi.
const std::string kProcWireless = "Inter-| sta-|   Quality        |   Discarded packets               | Missed | WE\n"
                                  " face | tus | link level noise |  nwid  crypt   frag  retry   misc | beacon | 22\n"
                                  "wlp3s0: 0000   40.  -70.  -256        0      0      0      0      0        0\n";

} // namespace

// Channels are 5 MHz apart, counted from a base for each band: 2437 is (2437 - 2407) / 5 = 6, 5180
// is (5180 - 5000) / 5 = 36, and 6115 is (6115 - 5950) / 5 = 33. Channel 14 at 2484 is off that
// grid and needs a case of its own. Channel 1 stands for both 2412 and 5955, so a channel number
// alone does not tell the band. Frequencies outside the three bands give no channel.
TEST(WifiReader, ChannelsOfTheThreeBands) {
    const std::pair<std::uint32_t, std::optional<int>> cases[] = {
        {2412, 1},
        {2437, 6},
        {2472, 13},
        {2484, 14},
        {5180, 36},
        {5825, 165},
        {5955, 1},
        {6115, 33},
        {0, std::nullopt},
        {2400, std::nullopt},
        {60480, std::nullopt},
    };
    for (const auto& [mhz, channel] : cases) EXPECT_EQ(wifiChannelFromFrequency(mhz), channel) << mhz;
}

// The dBm figure is the strength less 120, and never below -90: 65 gives -55, while 5 would give
// -115 and is held at -90. Zero is taken out before that sum, or an unknown strength would read as
// a very weak signal.
TEST(WifiReader, StrengthBackToDbm) {
    EXPECT_EQ(wifiRssiFromStrength(0), 0); // unknown stays unknown
    EXPECT_EQ(wifiRssiFromStrength(100), -20);
    EXPECT_EQ(wifiRssiFromStrength(65), -55);
    EXPECT_EQ(wifiRssiFromStrength(30), -90);
    EXPECT_EQ(wifiRssiFromStrength(5), -90);
}

// The scheme follows from which of the two flag words names a key management. Personal or
// enterprise bits in both words make a mixed network, and sae beside psk makes a transition one.
// With neither word set, the privacy flag alone separates wep from none. The last row has an rsn
// word with no key management bit in it, which must end as unknown and not fall through to wep.
TEST(WifiReader, SecuritySchemeFromAccessPointFlags) {
    constexpr std::uint32_t psk = 0x100, eap = 0x200, sae = 0x400, owe = 0x800, oweTm = 0x1000, suiteB = 0x2000;
    struct Case {
        std::uint32_t ap, wpa, rsn;
        WifiSecurity expected;
    } const cases[] = {
        {0, 0, 0, WifiSecurity::none},
        {1, 0, 0, WifiSecurity::wep},
        {1, psk, 0, WifiSecurity::wpaPersonal},
        {1, psk, psk, WifiSecurity::wpaPersonalMixed},
        {1, 0, psk, WifiSecurity::wpa2Personal},
        {1, 0, sae, WifiSecurity::wpa3Personal},
        {1, 0, sae | psk, WifiSecurity::wpa3Transition},
        {1, eap, 0, WifiSecurity::wpaEnterprise},
        {1, eap, eap, WifiSecurity::wpaEnterpriseMixed},
        {1, 0, eap, WifiSecurity::wpa2Enterprise},
        {1, 0, eap | suiteB, WifiSecurity::wpa3Enterprise},
        {0, 0, owe, WifiSecurity::owe},
        {0, 0, oweTm, WifiSecurity::oweTransition},
        {1, 0, 0x8, WifiSecurity::unknown},
    };
    for (const auto& c : cases)
        EXPECT_EQ(wifiSecurityFromFlags(c.ap, c.wpa, c.rsn), c.expected) << c.ap << " " << c.wpa << " " << c.rsn;
}

TEST(WifiReader, ProcNetWirelessGivesTheSignalLevelOnly) {
    const std::string header = "Inter-| sta-|   Quality        |   Discarded packets               | Missed | WE\n"
                               " face | tus | link level noise |  nwid  crypt   frag  retry   misc | beacon | 22\n";
    // Headers without a record mean there is no adapter, which is no reading at all, unlike the
    // idle adapter below.
    EXPECT_FALSE(parseProcNetWireless(header));

    const auto joined =
        parseProcNetWireless(header + "wlan0: 0000   54.  -56.  -256        0      0      0      0     12        0\n");
    ASSERT_TRUE(joined);
    EXPECT_EQ(joined->rssi, -56);
    EXPECT_EQ(joined->interfaceName, "wlan0"); // the record names its adapter
    // The table has no column for a name or a channel, so these stay empty and are not filled with
    // a default.
    EXPECT_FALSE(joined->ssid);
    EXPECT_FALSE(joined->channel);

    // Not joined: the level is no dBm figure.
    const auto idle =
        parseProcNetWireless(header + "wlan0: 0000    0.     0.     0        0      0      0      0      0        0\n");
    // The adapter is still reported, with 0 as the unknown level, the same value
    // wifiRssiFromStrength gives for strength 0.
    ASSERT_TRUE(idle);
    EXPECT_EQ(idle->rssi, 0);
}

// One reader serves both reads: the file appears between them and is found, so an earlier miss
// must not be remembered.
TEST(WifiReader, FallsBackToProcWhenNoBusIsUsed) {
    test::TempDir root;
    LinuxWifiReader reader(root.path(), QString());
    EXPECT_FALSE(reader.read()); // no Wi-Fi at all
    root.write("proc/net/wireless", kProcWireless);
    const auto reading = reader.read();
    ASSERT_TRUE(reading);
    EXPECT_EQ(reading->rssi, -70);
}

namespace {

// Properties of an access point as the fake serves them. The strength is wrapped with fromValue
// because a plain std::uint8_t would be promoted to int and lose its byte type on the bus. Flags
// and WpaFlags are fixed, so rsnFlags alone decides the security scheme.
QVariantMap accessPoint(const QByteArray& ssid, std::uint8_t strength, std::uint32_t mhz, std::uint32_t rsnFlags) {
    return {{"Ssid", ssid},
            {"HwAddress", QStringLiteral("AA:BB:CC:DD:EE:01")},
            {"Strength", QVariant::fromValue(strength)},
            {"Frequency", mhz},
            {"Flags", 1u},
            {"WpaFlags", 0u},
            {"RsnFlags", rsnFlags}};
}

// NetworkManager played on a bus of the test's own, and readers of it on a clock the test moves.
// The readers' root has no /proc/net/wireless unless the test writes one.
struct NetworkManagerOnBus {
    test::TempDir root;
    // Starts well above zero and is read through the lambda at the time of each call, so adding to
    // it takes effect at the reader's next read.
    std::chrono::steady_clock::time_point now{1h};
    test::FakeNetworkManager nm; // outlives the bus that serves it
    test::PrivateSessionBus bus;

    // An empty address means the private bus. The reader's clock holds a pointer to this object,
    // so the object must outlive the reader and stay where it is; the tests declare it first for
    // that reason.
    std::unique_ptr<LinuxWifiReader> reader(std::string address = {}) {
        return std::make_unique<LinuxWifiReader>(root.path(), test::kNetworkManagerService,
                                                 address.empty() ? bus.address() : address, [this] { return now; });
    }
};

// Gives the expected calls a vector type to compare with; the parentheses also keep the commas of
// the list from splitting the macro's arguments.
std::vector<QString> calls(std::initializer_list<QString> list) { return list; }

} // namespace

TEST(WifiReaderOnBus, TheJoinedDeviceIsReadWithTwoCallsAReading) {
    NetworkManagerOnBus env;
    if (env.bus.address().empty()) GTEST_SKIP() << "no dbus-daemon";
    // Only type 2 is a Wi-Fi device here. The others must be passed over, even the last one, whose
    // name contains that of the adapter.
    env.nm.addDevice(1, 32, "lo");
    env.nm.addDevice(2, 1, "enp3s0");
    env.nm.addDevice(3, 2, "wlan1"); // not joined: the joined one is read
    const QString wifi = env.nm.addDevice(4, 2, "wlp2s0");
    env.nm.addDevice(5, 30, "p2p-dev-wlp2s0");
    env.nm.join(wifi, 1, accessPoint("Home", 65, 5180, 0x100), 866700);
    ASSERT_TRUE(env.nm.serveOn(env.bus));
    auto reader = env.reader();
    const auto first = reader->read();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->interfaceName, "wlp2s0");
    EXPECT_EQ(first->ssid, "Home");
    // The first reading also had to find the device. Its calls are dropped so that the loop sees
    // only what a later reading costs.
    env.nm.takeCalls();

    constexpr std::uint32_t psk = 0x100, sae = 0x400;
    struct Case {
        const char* what;
        QVariantMap ap;
        std::uint32_t kbps;
        std::optional<std::string> ssid, bssid;
        int rssi;
        std::optional<int> channel;
        double rate;
        WifiSecurity security;
    } const cases[] = {
        {"WPA2 on 5 GHz", accessPoint("Home", 65, 5180, psk), 866700, "Home", "AA:BB:CC:DD:EE:01", -55, 36, 866.7,
         WifiSecurity::wpa2Personal},
        {"WPA3 transition on 2.4 GHz, a name that is not UTF-8", accessPoint("Caf\xe9", 100, 2437, sae | psk), 144400,
         "Caf\xef\xbf\xbd", "AA:BB:CC:DD:EE:01", -20, 6, 144.4, WifiSecurity::wpa3Transition},
        {"hidden and open on 6 GHz",
         {{"Ssid", QByteArray()},
          {"HwAddress", QString()},
          {"Strength", QVariant::fromValue(std::uint8_t{30})},
          {"Frequency", 5955u},
          {"Flags", 0u},
          {"WpaFlags", 0u},
          {"RsnFlags", 0u}},
         0,
         std::nullopt,
         std::nullopt,
         -90,
         1,
         0,
         WifiSecurity::none},
    };
    // Starts past access point 1, joined above, so each case roams to one with a new number.
    int number = 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString ap = env.nm.join(wifi, ++number, c.ap, c.kbps); // roamed: seen without listing the devices again
        env.now += 1s;
        const auto r = reader->read();
        ASSERT_TRUE(r);
        EXPECT_EQ(r->interfaceName, "wlp2s0");
        // An empty name reads as no name, not as an empty string. The lone byte e9 is not valid
        // UTF-8 and comes back as the replacement character, ef bf bd.
        EXPECT_EQ(r->ssid, c.ssid);
        EXPECT_EQ(r->bssid, c.bssid);
        EXPECT_EQ(r->rssi, c.rssi);
        EXPECT_EQ(r->channel, c.channel);
        // The bus gives kbit/s and the reading Mbit/s: 866700 becomes 866.7.
        EXPECT_DOUBLE_EQ(r->transmitRate, c.rate);
        EXPECT_EQ(r->security, c.security);
        // The order counts: the device is asked first, and its answer leads to the access point.
        // Since the path is the one just joined, a remembered access point would fail here.
        EXPECT_EQ(env.nm.takeCalls(),
                  calls({"GetAll " + test::kNmWireless + ' ' + wifi, "GetAll " + test::kNmAccessPoint + ' ' + ap}));
    }
}

// Without an access point the second question falls away, but the adapter is still reported by
// name with an unknown level.
TEST(WifiReaderOnBus, AnUnjoinedDeviceIsOneCallAReading) {
    NetworkManagerOnBus env;
    if (env.bus.address().empty()) GTEST_SKIP() << "no dbus-daemon";
    const QString wifi = env.nm.addDevice(1, 2, "wlan0");
    ASSERT_TRUE(env.nm.serveOn(env.bus));
    auto reader = env.reader();
    for (int second = 0; second < 3; ++second) {
        const auto r = reader->read();
        ASSERT_TRUE(r);
        EXPECT_EQ(r->interfaceName, "wlan0");
        EXPECT_FALSE(r->ssid);
        EXPECT_EQ(r->rssi, 0);
        const auto seen = env.nm.takeCalls();
        // The first reading includes the search for the device, so only the later ones are held to
        // a single call.
        if (second > 0) {
            EXPECT_EQ(seen, calls({"GetAll " + test::kNmWireless + ' ' + wifi}));
        }
        env.now += 1s;
    }
}

TEST(WifiReaderOnBus, ADeviceThatGoesIsLookedForAgainAtOnce) {
    NetworkManagerOnBus env;
    if (env.bus.address().empty()) GTEST_SKIP() << "no dbus-daemon";
    QString wifi = env.nm.addDevice(1, 2, "wlan1");
    env.nm.join(wifi, 1, accessPoint("Net 1", 70, 2412, 0x100), 54000);
    ASSERT_TRUE(env.nm.serveOn(env.bus));
    auto reader = env.reader();
    ASSERT_TRUE(reader->read());

    struct Case {
        const char* what;
        // A plain function pointer is enough, as the lambdas below capture nothing.
        void (*leave)(test::FakeNetworkManager&, const QString& device);
    } const cases[] = {
        {"unplugged", [](test::FakeNetworkManager& nm, const QString& device) { nm.removeDevice(device); }},
        {"no longer Wi-Fi",
         [](test::FakeNetworkManager& nm, const QString& device) {
             // The object stays on the bus, but without the wireless interface and with the type
             // of a wired device, so a new listing still shows it and must pass it over.
             nm.dropInterface(device, test::kNmWireless);
             nm.set(device, test::kNmDevice, "DeviceType", 1u);
         }},
    };
    int number = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The old device leaves before its successor arrives, and no read happens in between, so
        // one reading has to notice the loss and find the new adapter.
        c.leave(env.nm, wifi);
        ++number;
        const QString name = "wlan" + QString::number(number);
        wifi = env.nm.addDevice(number, 2, name);
        env.nm.join(wifi, number, accessPoint("Net " + QByteArray::number(number), 70, 2412, 0x100), 54000);
        env.nm.takeCalls();
        env.now += 1s; // well within the search period
        const auto r = reader->read();
        ASSERT_TRUE(r);
        EXPECT_EQ(r->interfaceName, name.toStdString());
        EXPECT_EQ(r->ssid, "Net " + std::to_string(number));
        const auto seen = env.nm.takeCalls();
        // Guards the index below. The first call is the question to the device that left; the
        // listing must follow within the same reading.
        ASSERT_GE(seen.size(), 2u);
        EXPECT_EQ(seen[1], "GetDevices " + test::kNetworkManagerService + ' ' + test::kNetworkManagerPath);
        env.now += 1s;
        ASSERT_TRUE(reader->read());
        // Back to the usual two calls, so the new device is remembered and not searched for every
        // time.
        EXPECT_EQ(env.nm.takeCalls().size(), 2u);
    }

    // The last one goes with none to follow: nothing to read, and no listing until the period ends.
    env.nm.removeDevice(wifi);
    env.now += 1s;
    EXPECT_FALSE(reader->read());
    // The reading that notices the loss may still list the devices; only the five after it must be
    // silent.
    env.nm.takeCalls();
    for (int second = 0; second < 5; ++second) {
        env.now += 1s;
        EXPECT_FALSE(reader->read());
    }
    EXPECT_TRUE(env.nm.takeCalls().empty());
}

TEST(WifiReaderOnBus, AnAdapterPluggedInShowsWithinTheSearchPeriod) {
    struct Case {
        const char* what;
        std::uint32_t firstType; // of the device there before
        const char* firstName;
        std::optional<std::string> readBefore;
        // Calls each reading makes until the next search: none with no adapter known, one for an
        // adapter that is not joined.
        std::size_t callsWhileWaiting;
    } const cases[] = {
        {"after a wired device only", 1, "enp3s0", std::nullopt, 0},
        {"after an unjoined adapter", 2, "wlan0", "wlan0", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        NetworkManagerOnBus env;
        if (env.bus.address().empty()) GTEST_SKIP() << "no dbus-daemon";
        env.nm.addDevice(1, c.firstType, c.firstName);
        ASSERT_TRUE(env.nm.serveOn(env.bus));
        auto reader = env.reader();
        const auto before = reader->read();
        EXPECT_EQ(before ? before->interfaceName : std::nullopt, c.readBefore);
        // The search period counts from this reading, which listed the devices.
        const auto found = env.now;

        const QString plugged = env.nm.addDevice(2, 2, "wlx00c0ca");
        env.nm.join(plugged, 1, accessPoint("Away", 50, 5500, 0x100), 300000);
        env.nm.takeCalls();
        // Stops one step short of the period. If it were 10 seconds, this would read at 1 to 9,
        // and the reading after the loop would fall on exactly 10, where the search is already
        // due.
        while (env.now + 1s < found + LinuxWifiReader::deviceSearchPeriod) {
            env.now += 1s;
            const auto r = reader->read();
            EXPECT_EQ(r ? r->interfaceName : std::nullopt, c.readBefore);
            EXPECT_EQ(env.nm.takeCalls().size(), c.callsWhileWaiting);
        }
        env.now += 1s;
        const auto r = reader->read();
        ASSERT_TRUE(r);
        // In the second case wlan0 is still there, so this also shows that a joined adapter
        // replaces an unjoined one.
        EXPECT_EQ(r->interfaceName, "wlx00c0ca");
        EXPECT_EQ(r->ssid, "Away");
        EXPECT_EQ(r->channel, 100);
    }
}

TEST(WifiReaderOnBus, WithoutNetworkManagerProcAnswersAndTheBusIsLeftAlone) {
    NetworkManagerOnBus env;
    if (env.bus.address().empty()) GTEST_SKIP() << "no dbus-daemon";
    env.root.write("proc/net/wireless", kProcWireless);

    // No bus at all at the address given.
    const auto unreachable = env.reader("unix:path=" + (env.root.path() / "no-bus").string());
    // Nothing listens at that path, so the connection fails and the reading comes from /proc.
    const auto lone = unreachable->read();
    ASSERT_TRUE(lone);
    EXPECT_EQ(lone->interfaceName, "wlp3s0");
    EXPECT_EQ(lone->rssi, -70);

    // A bus without the service. It starts a moment later and is not asked until the pause ends.
    auto reader = env.reader();
    // Taken before the failed attempt, as the pause is measured from there.
    const auto started = env.now;
    const auto fromProc = reader->read();
    ASSERT_TRUE(fromProc);
    EXPECT_EQ(fromProc->interfaceName, "wlp3s0");
    EXPECT_FALSE(fromProc->ssid);
    const QString wifi = env.nm.addDevice(1, 2, "wlan0");
    env.nm.join(wifi, 1, accessPoint("Home", 65, 5180, 0x100), 866700);
    ASSERT_TRUE(env.nm.serveOn(env.bus));
    while (env.now + 1s < started + LinuxWifiReader::busRetryDelay) {
        env.now += 1s;
        const auto r = reader->read();
        ASSERT_TRUE(r);
        EXPECT_EQ(r->interfaceName, "wlp3s0");
    }
    // The calls were not drained inside the loop, so this covers all the readings made during the
    // pause.
    EXPECT_TRUE(env.nm.takeCalls().empty());
    env.now += 1s;
    const auto r = reader->read();
    ASSERT_TRUE(r);
    // The /proc file is still in place, so NetworkManager takes precedence once it answers.
    EXPECT_EQ(r->interfaceName, "wlan0");
    EXPECT_EQ(r->ssid, "Home");
}
