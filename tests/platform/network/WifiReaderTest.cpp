#include "platform/network/WifiReader.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>

using namespace ovra;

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

TEST(WifiReader, StrengthBackToDbm) {
    EXPECT_EQ(wifiRssiFromStrength(0), 0); // unknown stays unknown
    EXPECT_EQ(wifiRssiFromStrength(100), -20);
    EXPECT_EQ(wifiRssiFromStrength(65), -55);
    EXPECT_EQ(wifiRssiFromStrength(30), -90);
    EXPECT_EQ(wifiRssiFromStrength(5), -90);
}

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
    EXPECT_FALSE(parseProcNetWireless(header));

    const auto joined =
        parseProcNetWireless(header + "wlan0: 0000   54.  -56.  -256        0      0      0      0     12        0\n");
    ASSERT_TRUE(joined);
    EXPECT_EQ(joined->rssi, -56);
    EXPECT_EQ(joined->interfaceName, "wlan0"); // the record names its adapter
    EXPECT_FALSE(joined->ssid);
    EXPECT_FALSE(joined->channel);

    // Not joined: the level is no dBm figure.
    const auto idle =
        parseProcNetWireless(header + "wlan0: 0000    0.     0.     0        0      0      0      0      0        0\n");
    ASSERT_TRUE(idle);
    EXPECT_EQ(idle->rssi, 0);
}

TEST(WifiReader, FallsBackToProcWhenNoBusIsUsed) {
    test::TempDir root;
    LinuxWifiReader reader(root.path(), QString());
    EXPECT_FALSE(reader.read()); // no Wi-Fi at all
    root.write("proc/net/wireless", "Inter-| sta-|   Quality        |   Discarded packets               | Missed | WE\n"
                                    " face | tus | link level noise |  nwid  crypt   frag  retry   misc | beacon | 22\n"
                                    "wlp3s0: 0000   40.  -70.  -256        0      0      0      0      0        0\n");
    const auto reading = reader.read();
    ASSERT_TRUE(reading);
    EXPECT_EQ(reading->rssi, -70);
}
