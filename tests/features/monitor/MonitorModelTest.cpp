// The monitor page's model: the engine lease around showing and hiding, tab switches that
// start nothing, the sensor and network reads, the stored per-core view; and the network model's
// sampling cadence and publication rules, all with fake services run inline.
#include "design/locale/OLocale.h"
#include "design/tokens/OColor.h"
#include "features/monitor/MonitorViewModel.h"
#include "features/monitor/NetworkCards.h"
#include "features/monitor/NetworkViewModel.h"
#include "infrastructure/monitoring/LiveMonitor.h"
#include "platform/settings/Defaults.h"
#include "testkit/NetworkFixtures.h"
#include "testkit/SnapshotSources.h"
#include "testkit/TempDir.h"

#include <QCoreApplication>
#include <QTest>

#include <atomic>
#include <future>
#include <gtest/gtest.h>

using namespace ovra;
using ovra::test::iface;
using ovra::test::TempDir;

namespace {

using NullSource = test::SnapshotSources;

struct FakeNetwork {
    int interfaceReads = 0, wifiReads = 0, pings = 0, addressReads = 0;
    std::vector<NetworkInterfaceInfo> list;
    std::optional<WiFiInfo> wifi;
    std::vector<std::optional<double>> pingAnswers;
    std::vector<std::optional<std::string>> addressAnswers;

    NetworkReads reads() {
        NetworkReads r;
        r.pingHost = "127.0.0.1";
        r.interfaces = [this] {
            ++interfaceReads;
            return list;
        };
        r.wifi = [this] {
            ++wifiReads;
            return wifi;
        };
        r.ping = [this]() -> std::optional<double> {
            const auto i = static_cast<std::size_t>(pings++);
            return i < pingAnswers.size() ? pingAnswers[i] : std::nullopt;
        };
        r.publicIP = [this]() -> std::optional<std::string> {
            const auto i = static_cast<std::size_t>(addressReads++);
            return i < addressAnswers.size() ? addressAnswers[i] : std::nullopt;
        };
        return r;
    }
};

class MonitorModel : public ::testing::Test {
protected:
    TempDir dir;
    std::shared_ptr<Defaults> settings = std::make_shared<Defaults>(QString::fromStdString((dir / "Ovra.conf").string()));
    LiveMonitor engine{std::make_shared<NullSource>()};
    FakeNetwork net;
    int macReads = 0, tempReads = 0;
    std::vector<TempReading> temps;

    MonitorModel() { OLocale::setCurrent(OLang::zhHans); }
    ~MonitorModel() override {
        OLocale::setCurrent(OLang::system);
        // Let the engine's queued publications land before it goes.
        QCoreApplication::processEvents();
    }

    MonitorServices services() {
        MonitorServices s;
        s.engine = &engine;
        s.machineInfo = [this] {
            ++macReads;
            MachineInfo m;
            m.cores = 8;
            return m;
        };
        s.temperatures = [this] {
            ++tempReads;
            return temps;
        };
        s.clusterCounts = [] { return std::pair{0, 0}; };
        s.wallNow = [] { return 1'700'000'000.0; };
        s.network = net.reads();
        s.settings = settings;
        s.inlineReads = true;
        return s;
    }
};

} // namespace

TEST_F(MonitorModel, HoldsTheEngineExactlyOnceWhileShown) {
    auto other = engine.lease(); // another page (the hardware page) holds it too
    {
        MonitorViewModel vm(services(), MonitorTab::cpu);
        EXPECT_EQ(vm.tab(), MonitorTab::cpu);
        EXPECT_EQ(engine.leaseCount(), 1); // building starts nothing
        EXPECT_FALSE(vm.info());
        EXPECT_EQ(net.interfaceReads, 0);

        vm.appear();
        EXPECT_EQ(engine.leaseCount(), 2);
        vm.appear(); // a second show without a hide changes nothing
        EXPECT_EQ(engine.leaseCount(), 2);
        EXPECT_TRUE(vm.info());
        EXPECT_EQ(macReads, 1);
        EXPECT_TRUE(vm.network().running());

        // Switching tabs back and forth leases nothing and restarts nothing.
        const int reads = net.interfaceReads;
        for (auto t : {MonitorTab::overview, MonitorTab::memory, MonitorTab::network, MonitorTab::gpu, MonitorTab::cpu})
            vm.setTab(t);
        EXPECT_EQ(engine.leaseCount(), 2);
        EXPECT_EQ(net.interfaceReads, reads);
        EXPECT_EQ(macReads, 1);

        vm.disappear();
        EXPECT_EQ(engine.leaseCount(), 1);
        EXPECT_FALSE(vm.network().running());
        vm.disappear();
        EXPECT_EQ(engine.leaseCount(), 1);

        // Every showing reads the machine facts again.
        vm.appear();
        EXPECT_EQ(macReads, 2);
        EXPECT_EQ(engine.leaseCount(), 2);
    }
    // A page destroyed while shown gives its lease back.
    EXPECT_EQ(engine.leaseCount(), 1);
    other.reset();
    EXPECT_FALSE(engine.isRunning());
}

TEST_F(MonitorModel, TemperaturesAreReadOnShowingAndOnEachSensorTickOnly) {
    MonitorViewModel vm(services(), MonitorTab::overview);
    vm.sensorTick(); // not shown: nothing
    EXPECT_EQ(tempReads, 0);
    vm.appear();
    EXPECT_EQ(tempReads, 1);
    EXPECT_TRUE(vm.allTemps().empty()); // no sensor: stays empty
    temps = {{"t", "Tctl", 50, TempReading::Category::cpu}};
    vm.sensorTick();
    EXPECT_EQ(tempReads, 2);
    ASSERT_EQ(vm.allTemps().size(), 1u);
    temps.clear();
    vm.sensorTick();
    EXPECT_TRUE(vm.allTemps().empty());
    vm.disappear();
    vm.sensorTick();
    EXPECT_EQ(tempReads, 3);
    EXPECT_EQ(MonitorViewModel::sensorIntervalMs, 3000);
}

TEST_F(MonitorModel, CoreViewChoiceIsStoredAndRangeAndTabKeepTheirValues) {
    {
        MonitorViewModel vm(services(), MonitorTab::overview);
        EXPECT_EQ(vm.coreViz(), CoreViz::bars); // nothing stored
        EXPECT_EQ(vm.historyRange(), MetricsHistoryStore::Range::minute);
        vm.setCoreViz(CoreViz::rings);
        vm.setHistoryRange(MetricsHistoryStore::Range::week);
        vm.setTab(MonitorTab::gpu);
        vm.setTab(MonitorTab::overview);
        EXPECT_EQ(vm.historyRange(), MetricsHistoryStore::Range::week);
    }
    EXPECT_EQ(settings->stringValue(QStringLiteral("ovra.monitor.coreViz")), QStringLiteral("rings"));
    MonitorViewModel again(services(), MonitorTab::overview);
    EXPECT_EQ(again.coreViz(), CoreViz::rings); // across restarts
    settings->setValue(QStringLiteral("ovra.monitor.coreViz"), QStringLiteral("sparkles"));
    EXPECT_EQ(again.coreViz(), CoreViz::bars);
}

TEST(NetworkModel, SamplesOnStartAndProbesAtStartThenEveryTenthSample) {
    FakeNetwork net;
    NetworkViewModel vm(net.reads(), {.inline_ = true});
    vm.stop(); // never started: nothing
    EXPECT_FALSE(vm.running());
    EXPECT_EQ(net.interfaceReads, 0);

    vm.start();
    EXPECT_EQ(net.interfaceReads, 2); // the seeding read and the first sample
    EXPECT_EQ(net.wifiReads, 1);
    EXPECT_EQ(vm.slowProbesStarted(), 1);
    vm.start(); // already running: no timer, no sample, no probe
    EXPECT_EQ(net.interfaceReads, 2);
    EXPECT_EQ(vm.slowProbesStarted(), 1);

    std::vector<int> probesAt;
    for (int firing = 1; firing <= 19; ++firing) {
        const int before = vm.slowProbesStarted();
        vm.timerFired();
        if (vm.slowProbesStarted() > before) probesAt.push_back(firing);
    }
    EXPECT_EQ(probesAt, (std::vector<int>{9, 19}));

    // Stopped at a count of 29 and started again: the start's sample makes 30, so two probes run.
    for (int i = 0; i < 9; ++i) vm.timerFired();
    EXPECT_EQ(vm.slowTick(), 29);
    vm.stop();
    vm.timerFired(); // a firing after stop samples nothing
    EXPECT_EQ(vm.slowTick(), 29);
    const int before = vm.slowProbesStarted();
    vm.start();
    EXPECT_EQ(vm.slowProbesStarted(), before + 2);
}

TEST(NetworkModel, ProbeResultsFailedAddressKeepsTheLastFailedLatencyClears) {
    FakeNetwork net;
    net.pingAnswers = {12.5, std::nullopt};
    net.addressAnswers = {std::string("203.0.113.7"), std::nullopt};
    NetworkViewModel vm(net.reads(), {.inline_ = true});
    vm.start();
    EXPECT_EQ(vm.ping(), 12.5);
    EXPECT_EQ(vm.publicIP(), "203.0.113.7");
    for (int i = 0; i < 9; ++i) vm.timerFired();
    EXPECT_FALSE(vm.ping());
    EXPECT_EQ(vm.publicIP(), "203.0.113.7");
}

// A failed lookup is shown as failed (not "获取中…" forever) and can be retried at once.
TEST(NetworkModel, FailedPublicAddressLookupShowsAndRetriesOnDemand) {
    OLocale::setCurrent(OLang::zhHans);
    FakeNetwork net;
    net.addressAnswers = {std::nullopt, std::string("203.0.113.9")};
    NetworkViewModel vm(net.reads(), {.inline_ = true});
    EXPECT_EQ(vm.publicIPState(), NetworkViewModel::PublicIPState::fetching);
    EXPECT_EQ(networkPageData(vm).connectivity[0].value, QStringLiteral("获取中…"));
    vm.start();
    EXPECT_EQ(vm.publicIPState(), NetworkViewModel::PublicIPState::failed);
    auto page = networkPageData(vm);
    EXPECT_EQ(page.connectivity[0].value, QStringLiteral("获取失败"));
    EXPECT_TRUE(page.offerPublicIPRetry);
    int changes = 0;
    QObject::connect(&vm, &NetworkViewModel::changed, [&changes] { ++changes; });
    vm.retryPublicIP();
    EXPECT_EQ(net.addressReads, 2);
    EXPECT_GE(changes, 2); // "获取中…" while asking, then the answer
    EXPECT_EQ(vm.publicIPState(), NetworkViewModel::PublicIPState::found);
    page = networkPageData(vm);
    EXPECT_EQ(page.connectivity[0].value, QStringLiteral("203.0.113.9"));
    EXPECT_FALSE(page.offerPublicIPRetry);
    // A later failure keeps the address found.
    vm.retryPublicIP();
    EXPECT_EQ(vm.publicIP(), "203.0.113.9");
    EXPECT_EQ(vm.publicIPState(), NetworkViewModel::PublicIPState::found);
    OLocale::setCurrent(OLang::system);
}

// A source that does not answer (a stalled driver, an unanswered ping, a slow address service)
// holds its own turn only: the one-second reads and the probes are not queued behind it again,
// and the other sources keep publishing.
TEST(NetworkModel, SlowSourcesAreNotStartedAgainWhileTheyRun) {
    struct Gate {
        std::promise<void> open;
        std::shared_future<void> opened = open.get_future().share();
    };
    struct Counts {
        std::atomic<int> interfaces{0}, pings{0}, addresses{0};
    };
    auto interfacesGate = std::make_shared<Gate>();
    auto pingGate = std::make_shared<Gate>();
    auto counts = std::make_shared<Counts>();
    NetworkReads reads;
    reads.interfaces = [interfacesGate, counts] {
        if (counts->interfaces++ > 0) interfacesGate->opened.wait(); // the seeding read passes
        return std::vector<NetworkInterfaceInfo>{};
    };
    reads.ping = [pingGate, counts]() -> std::optional<double> {
        ++counts->pings;
        pingGate->opened.wait();
        return 3.0;
    };
    reads.publicIP = [counts]() -> std::optional<std::string> { return "203.0.113." + std::to_string(++counts->addresses); };
    {
        NetworkViewModel vm(reads);
        vm.start();
        // The address does not wait for the ping, nor for the stalled interface read.
        ASSERT_TRUE(QTest::qWaitFor([&] { return vm.publicIP() == "203.0.113.1"; }, 10000));
        for (const char* next : {"203.0.113.2", "203.0.113.3"}) {
            for (int firing = 0; firing < 10; ++firing) vm.timerFired();
            ASSERT_TRUE(QTest::qWaitFor([&] { return vm.publicIP() == next; }, 10000));
        }
        EXPECT_EQ(counts->interfaces.load(), 2) << "the seeding read and one sample";
        EXPECT_EQ(counts->pings.load(), 1);
        EXPECT_FALSE(vm.ping());

        interfacesGate->open.set_value();
        pingGate->open.set_value();
        ASSERT_TRUE(QTest::qWaitFor([&] { return vm.ping().has_value(); }, 10000));
        EXPECT_EQ(vm.ping(), 3.0);
        for (int firing = 0; firing < 9; ++firing) vm.timerFired(); // the 30th sample probes again
        ASSERT_TRUE(QTest::qWaitFor([&] { return counts->pings.load() == 2; }, 10000));
        vm.stop();
    }
    QCoreApplication::processEvents();
}

TEST(NetworkModel, TotalsAndPrimaryAddress) {
    FakeNetwork net;
    using K = NetworkInterfaceInfo::Kind;
    NetworkViewModel vm(net.reads(), {.inline_ = true});
    vm.start();
    EXPECT_EQ(vm.totalDown(), 0);
    EXPECT_FALSE(vm.primaryIPv4());
    net.list = {iface("wg0", "wg0", K::vpn, true, "10.8.0.2", {}, 100, 10),
                iface("wlp2s0", "wlp2s0", K::wifi, true, "192.0.2.4", {}, 300, 20),
                iface("eth1", "eth1", K::ethernet, true, {}, "2001:db8::1", 5, 5)};
    vm.timerFired();
    EXPECT_EQ(vm.totalDown(), 405);
    EXPECT_EQ(vm.totalUp(), 35);
    EXPECT_EQ(vm.primaryIPv4(), "10.8.0.2"); // the active tunnel listed first
    net.list = {iface("eth1", "eth1", K::ethernet, true, {}, "2001:db8::1", 5, 5),
                iface("wlp2s0", "wlp2s0", K::wifi, true, "192.0.2.4", {}, 1, 1)};
    vm.timerFired();
    EXPECT_EQ(vm.primaryIPv4(), "192.0.2.4"); // skips the IPv6-only interface
}

TEST(NetworkCards, WifiRowsSignalBarsLatencyAndInterfaces) {
    OLocale::setCurrent(OLang::zhHans);
    const struct {
        int rssi;
        int lit;
    } bars[] = {{-76, 0}, {-75, 1}, {-60, 2}, {-45, 3}, {-30, 4}, {-20, 4}};
    for (const auto& b : bars) {
        WiFiInfo w;
        w.rssi = b.rssi;
        EXPECT_EQ(signalBarsLit(w.signalFraction().value()), b.lit) << b.rssi;
    }

    WiFiInfo nameOnly;
    nameOnly.ssid = "Home";
    ASSERT_EQ(wifiRows(nameOnly).size(), 1u);
    WiFiInfo full;
    full.ssid = "Home";
    full.rssi = -58;
    full.channel = 36;
    full.txRate = 866.7;
    full.security = "WPA2";
    const auto rows = wifiRows(full);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[1].value, QStringLiteral("-58 dBm"));
    EXPECT_EQ(rows[1].barsLit, 2);
    EXPECT_EQ(rows[2].value, QStringLiteral("36"));
    EXPECT_EQ(rows[3].value, QStringLiteral("866 Mbps"));
    EXPECT_EQ(rows[4].value, QStringLiteral("WPA2"));
    WiFiInfo hidden; // no name: no name row and no hint
    hidden.rssi = -50;
    EXPECT_EQ(wifiRows(hidden).size(), 1u);

    const struct {
        double ms;
        const char* text;
        ODynColor colour;
    } pings[] = {{80, "80 ms", OColor::success},
                 {80.4, "80 ms", OColor::warning},
                 {200, "200 ms", OColor::warning},
                 {200.1, "200 ms", OColor::danger}};
    for (const auto& p : pings) {
        const auto c = connectivityRows({}, {}, p.ms, "1.1.1.1");
        EXPECT_EQ(c[2].value, QString::fromUtf8(p.text)) << p.ms;
        EXPECT_EQ(c[2].dot, p.colour) << p.ms;
    }
    const auto waiting = connectivityRows({}, {}, {}, "1.1.1.1");
    EXPECT_EQ(waiting[0].value, QStringLiteral("获取中…"));
    EXPECT_EQ(waiting[1].value, QStringLiteral("—"));
    EXPECT_EQ(waiting[2].label, QStringLiteral("往返 1.1.1.1"));
    EXPECT_TRUE(waiting[2].placeholder);

    using K = NetworkInterfaceInfo::Kind;
    const auto active = interfaceEntry(iface("eth0", "eth0", K::ethernet, true, {}, "2001:db8::1", 999, 1'500'000));
    EXPECT_EQ(active.rates, QStringLiteral("↓999B  ↑1.5M")); // a trickle shows its bytes
    EXPECT_FALSE(active.ipv4);
    EXPECT_TRUE(active.ipv6);
    const auto idle = interfaceEntry(iface("wlan0", "wlan0", K::wifi, false, {}, {}, 0, 0));
    EXPECT_EQ(idle.rates, QStringLiteral("未连接"));
    EXPECT_EQ(idle.symbol, "wifi");
    OLocale::setCurrent(OLang::system);
}
