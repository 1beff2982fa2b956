// The monitor page's model: the engine lease around showing and hiding and the detail pace each
// tab asks for, the temperatures and interfaces of the engine's detail passes, the stored
// per-core view; and the network model's probing cadence and publication rules, all with fake
// services run inline.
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

struct FakeNetwork {
    int pings = 0, addressReads = 0;
    std::vector<std::optional<double>> pingAnswers;
    std::vector<std::optional<std::string>> addressAnswers;

    NetworkReads reads() {
        NetworkReads r;
        r.pingHost = "127.0.0.1";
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

// An engine run inline whose every tick brings a detail pass with what the test sets.
struct DetailEngine {
    std::shared_ptr<test::DetailSources> machine = std::make_shared<test::DetailSources>();
    LiveMonitor engine{machine, test::inlineLanes()};
    MetricsLease lease = engine.lease(1.0, true, 1.0);

    void publish(std::vector<NetworkInterfaceInfo> list, std::optional<WiFiInfo> wifi = std::nullopt) {
        DetailReading d;
        SystemSnapshot s;
        test::readRates(s, list);
        machine->setSnapshot(std::move(s));
        d.interfaces = std::move(list);
        d.wifi = std::move(wifi);
        machine->setDetail(std::move(d));
        engine.tick();
    }
};

class MonitorModel : public ::testing::Test {
protected:
    TempDir dir;
    std::shared_ptr<Defaults> settings = std::make_shared<Defaults>(QString::fromStdString((dir / "Ovra.conf").string()));
    std::shared_ptr<test::DetailSources> machine = std::make_shared<test::DetailSources>();
    LiveMonitor engine{machine, test::inlineLanes()};
    FakeNetwork net;
    int macReads = 0;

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
        EXPECT_FALSE(engine.detailInterval());

        vm.appear();
        EXPECT_EQ(engine.leaseCount(), 2);
        vm.appear(); // a second show without a hide changes nothing
        EXPECT_EQ(engine.leaseCount(), 2);
        EXPECT_TRUE(vm.info());
        EXPECT_EQ(macReads, 1);
        EXPECT_TRUE(vm.network().running());
        EXPECT_EQ(engine.detailInterval(), 3.0);

        // Switching tabs keeps one lease: the network tab asks for a detail pass every second
        // (its interfaces' rates), the others every three.
        const int passes = machine->detailReads();
        vm.setTab(MonitorTab::network);
        EXPECT_EQ(engine.leaseCount(), 2);
        EXPECT_EQ(engine.detailInterval(), 1.0);
        EXPECT_EQ(machine->detailReads(), passes + 1); // the faster pace's readings come at once
        for (auto t : {MonitorTab::overview, MonitorTab::memory, MonitorTab::gpu, MonitorTab::cpu}) {
            vm.setTab(t);
            EXPECT_EQ(engine.leaseCount(), 2);
            EXPECT_EQ(engine.detailInterval(), 3.0);
        }
        EXPECT_EQ(macReads, 1);

        vm.disappear();
        EXPECT_EQ(engine.leaseCount(), 1);
        EXPECT_FALSE(engine.detailInterval());
        EXPECT_FALSE(vm.network().running());
        vm.disappear();
        EXPECT_EQ(engine.leaseCount(), 1);
        vm.setTab(MonitorTab::network); // hidden: leases nothing
        EXPECT_EQ(engine.leaseCount(), 1);

        // Every showing reads the machine facts again.
        vm.appear();
        EXPECT_EQ(macReads, 2);
        EXPECT_EQ(engine.leaseCount(), 2);
        EXPECT_EQ(engine.detailInterval(), 1.0);
    }
    // A page destroyed while shown gives its lease back.
    EXPECT_EQ(engine.leaseCount(), 1);
    other.reset();
    EXPECT_FALSE(engine.isRunning());
}

// The process table is read only while the page shows a tab with a processes card (CPU,
// memory); a tab that comes on screen lists a reading taken as it appears.
TEST_F(MonitorModel, ReadsTheProcessesOnlyWhileATabListsThem) {
    auto tray = engine.lease(2.0); // the tray's hold: ticks with nothing shown
    MonitorViewModel vm(services(), MonitorTab::overview);
    int readings = 0;
    QObject::connect(&vm, &MonitorViewModel::processesChanged, &vm, [&] { ++readings; });
    const auto listed = [&] {
        const auto& e = vm.engine();
        if (e.topByCPU.size() != 1 || e.topByMemory.size() != 1 || e.topByCPU[0].name != e.topByMemory[0].name)
            return std::string("?");
        return e.topByCPU[0].name;
    };
    const auto ticks = [&](int n) {
        for (int i = 0; i < n; ++i) engine.tick();
    };

    vm.appear();
    ticks(4);
    EXPECT_EQ(machine->processReads(), 1); // the monitor's first tick only
    EXPECT_EQ(engine.processWatchCount(), 0);

    struct Step {
        const char* what;
        std::optional<MonitorTab> tab; // none: hidden
        int reads;                     // the readings so far, right after the step
        const char* listed;
        int watches;
    };
    // Between two steps two ticks pass: one of them reads the processes while watched.
    const Step steps[] = {
        {"to the CPU tab", MonitorTab::cpu, 2, "reading 2", 1},
        {"to the memory tab: still watched, nothing read at once", MonitorTab::memory, 3, "reading 3", 1},
        {"to the network tab: the last lists stay", MonitorTab::network, 4, "reading 4", 0},
        {"back to the memory tab", MonitorTab::memory, 5, "reading 5", 1},
        {"hidden", std::nullopt, 6, "reading 6", 0},
        {"shown again on it", MonitorTab::memory, 7, "reading 7", 1},
    };
    for (const auto& s : steps) {
        if (s.tab) {
            vm.setTab(*s.tab);
            vm.appear();
        } else {
            vm.disappear();
        }
        EXPECT_EQ(machine->processReads(), s.reads) << s.what;
        EXPECT_EQ(listed(), s.listed) << s.what;
        EXPECT_EQ(engine.processWatchCount(), s.watches) << s.what;
        ticks(2);
        EXPECT_EQ(machine->processReads(), s.reads + s.watches) << s.what;
    }
    EXPECT_EQ(readings, 3);
    vm.disappear();
}

TEST_F(MonitorModel, TemperaturesAreTheEnginesDetailPassesWhileShown) {
    MonitorViewModel vm(services(), MonitorTab::overview);
    const auto temps = [&](std::vector<TempReading> t) {
        DetailReading d;
        d.temperatures = std::move(t);
        machine->setDetail(std::move(d));
    };
    temps({{"t", "Tctl", 50, TempReading::Category::cpu}});
    vm.appear(); // the first lease ticks and reads the detail at once
    ASSERT_EQ(vm.allTemps().size(), 1u);
    EXPECT_EQ(vm.allTemps()[0].celsius, 50);

    // At a tick a second and a detail pass every three, the third tick brings the next reading.
    temps({{"t", "Tctl", 64, TempReading::Category::cpu}});
    engine.tick();
    engine.tick();
    EXPECT_EQ(vm.allTemps()[0].celsius, 50);
    engine.tick();
    ASSERT_EQ(vm.allTemps().size(), 1u);
    EXPECT_EQ(vm.allTemps()[0].celsius, 64);

    // Hidden: the passes of other leases change nothing on the page.
    vm.disappear();
    temps({});
    auto other = engine.lease(1.0, true, 1.0);
    engine.tick();
    EXPECT_EQ(vm.allTemps().size(), 1u);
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

TEST(NetworkModel, FollowsTheEnginesDetailPassesAndProbesAtStartThenOnEachFiring) {
    FakeNetwork net;
    DetailEngine e;
    using K = NetworkInterfaceInfo::Kind;
    e.publish({iface("eth0", "eth0", K::ethernet, true, "192.0.2.8", {}, 100, 10)}, WiFiInfo{.ssid = "lab"});
    NetworkViewModel vm(net.reads(), &e.engine, {.inline_ = true});
    vm.stop(); // never started: nothing
    EXPECT_FALSE(vm.running());
    EXPECT_TRUE(vm.interfaces().empty());
    e.publish({iface("eth0", "eth0", K::ethernet, true, "192.0.2.8", {}, 200, 20)});
    EXPECT_TRUE(vm.interfaces().empty()); // not started: not followed

    vm.start(); // the engine's last pass at once
    ASSERT_EQ(vm.interfaces().size(), 1u);
    EXPECT_EQ(vm.totalDown(), 200);
    EXPECT_FALSE(vm.wifi());
    EXPECT_EQ(vm.slowProbesStarted(), 1);
    vm.start(); // already running: no probe
    EXPECT_EQ(vm.slowProbesStarted(), 1);

    e.publish({iface("eth0", "eth0", K::ethernet, true, "192.0.2.8", {}, 300, 30)}, WiFiInfo{.ssid = "lab"});
    EXPECT_EQ(vm.totalDown(), 300);
    ASSERT_TRUE(vm.wifi());
    EXPECT_EQ(vm.wifi()->ssid, "lab");
    for (int firing = 1; firing <= 3; ++firing) {
        vm.timerFired();
        EXPECT_EQ(vm.slowProbesStarted(), 1 + firing);
    }

    vm.stop();
    vm.timerFired(); // a firing after stop probes nothing
    e.publish({});   // and a pass after stop changes nothing
    EXPECT_EQ(vm.slowProbesStarted(), 4);
    EXPECT_EQ(vm.totalDown(), 300);
    vm.start();
    EXPECT_EQ(vm.slowProbesStarted(), 5);
    EXPECT_TRUE(vm.interfaces().empty());
    EXPECT_EQ(NetworkViewModel::probeIntervalMs, 10'000);
}

TEST(NetworkModel, ProbeResultsFailedAddressKeepsTheLastFailedLatencyClears) {
    FakeNetwork net;
    net.pingAnswers = {12.5, std::nullopt};
    net.addressAnswers = {std::string("203.0.113.7"), std::nullopt};
    NetworkViewModel vm(net.reads(), nullptr, {.inline_ = true});
    vm.start();
    EXPECT_EQ(vm.ping(), 12.5);
    EXPECT_EQ(vm.publicIP(), "203.0.113.7");
    vm.timerFired();
    EXPECT_FALSE(vm.ping());
    EXPECT_EQ(vm.publicIP(), "203.0.113.7");
}

// A failed lookup is shown as failed (not "获取中…" forever) and can be retried at once.
TEST(NetworkModel, FailedPublicAddressLookupShowsAndRetriesOnDemand) {
    OLocale::setCurrent(OLang::zhHans);
    FakeNetwork net;
    net.addressAnswers = {std::nullopt, std::string("203.0.113.9")};
    NetworkViewModel vm(net.reads(), nullptr, {.inline_ = true});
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

// A probe that does not answer (an unanswered ping, a slow address service) holds its own turn
// only: it is not queued behind itself again, and the other probe keeps publishing.
TEST(NetworkModel, SlowProbesAreNotStartedAgainWhileTheyRun) {
    struct Gate {
        std::promise<void> open;
        std::shared_future<void> opened = open.get_future().share();
    };
    struct Counts {
        std::atomic<int> pings{0}, addresses{0};
    };
    auto pingGate = std::make_shared<Gate>();
    auto counts = std::make_shared<Counts>();
    NetworkReads reads;
    reads.ping = [pingGate, counts]() -> std::optional<double> {
        ++counts->pings;
        pingGate->opened.wait();
        return 3.0;
    };
    reads.publicIP = [counts]() -> std::optional<std::string> { return "203.0.113." + std::to_string(++counts->addresses); };
    {
        NetworkViewModel vm(reads, nullptr, {});
        vm.start();
        // The address does not wait for the ping.
        ASSERT_TRUE(QTest::qWaitFor([&] { return vm.publicIP() == "203.0.113.1"; }, 10000));
        for (const char* next : {"203.0.113.2", "203.0.113.3"}) {
            vm.timerFired();
            ASSERT_TRUE(QTest::qWaitFor([&] { return vm.publicIP() == next; }, 10000));
        }
        EXPECT_EQ(counts->pings.load(), 1);
        EXPECT_FALSE(vm.ping());

        pingGate->open.set_value();
        ASSERT_TRUE(QTest::qWaitFor([&] { return vm.ping().has_value(); }, 10000));
        EXPECT_EQ(vm.ping(), 3.0);
        vm.timerFired(); // the next firing probes again
        ASSERT_TRUE(QTest::qWaitFor([&] { return counts->pings.load() == 2; }, 10000));
        vm.stop();
    }
    QCoreApplication::processEvents();
}

TEST(NetworkModel, TotalsAndPrimaryAddress) {
    FakeNetwork net;
    DetailEngine e;
    using K = NetworkInterfaceInfo::Kind;
    NetworkViewModel vm(net.reads(), &e.engine, {.inline_ = true});
    vm.start();
    EXPECT_EQ(vm.totalDown(), 0);
    EXPECT_FALSE(vm.primaryIPv4());
    e.publish({iface("wg0", "wg0", K::vpn, true, "10.8.0.2", {}, 100, 10),
               iface("wlp2s0", "wlp2s0", K::wifi, true, "192.0.2.4", {}, 300, 20),
               iface("eth1", "eth1", K::ethernet, true, {}, "2001:db8::1", 5, 5)});
    // The machine's rates: the tunnel's traffic is the Wi-Fi link's too, and counts once.
    EXPECT_EQ(vm.totalDown(), 305);
    EXPECT_EQ(vm.totalUp(), 25);
    EXPECT_EQ(vm.primaryIPv4(), "10.8.0.2"); // the active tunnel listed first
    e.publish({iface("eth1", "eth1", K::ethernet, true, {}, "2001:db8::1", 5, 5),
               iface("wlp2s0", "wlp2s0", K::wifi, true, "192.0.2.4", {}, 1, 1)});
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
