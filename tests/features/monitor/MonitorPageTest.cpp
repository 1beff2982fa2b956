// The monitor page as a user sees it, offscreen: the tab it opens on, the engine lease around
// showing and hiding, the cards of every tab over fixture data, and screenshots of every tab in
// light and dark written to $OVRA_ARTIFACTS.
#include "design/charts/ChartMorph.h"
#include "design/controls/AppBackground.h"
#include "design/controls/OCheckbox.h"
#include "design/controls/OSegmented.h"
#include "design/locale/OLocale.h"
#include "design/motion/OFrameClock.h"
#include "design/motion/OMotion.h"
#include "design/tokens/AppAppearance.h"
#include "design/tokens/OColor.h"
#include "features/monitor/ChartFrames.h"
#include "features/monitor/MonitorChart.h"
#include "features/monitor/MonitorPanels.h"
#include "features/monitor/MonitorTabs.h"
#include "features/monitor/MonitorView.h"
#include "features/monitor/PulseDot.h"
#include "infrastructure/monitoring/LiveMonitor.h"
#include "platform/settings/Defaults.h"
#include "testkit/Artifacts.h"
#include "testkit/NetworkFixtures.h"
#include "testkit/PaintCounter.h"
#include "testkit/SnapshotSources.h"
#include "testkit/TempDir.h"

#include <QApplication>
#include <QBackingStore>
#include <QDir>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>

using namespace ovra;
using ovra::test::iface;
using ovra::test::TempDir;

namespace {

using test::artifactsDir;

// A machine of 8 cores (4 performance, 4 efficiency) with a busy moment now and then.
class FixtureSource : public test::SnapshotSources {
public:
    std::atomic<int> n{0};
    bool gpu = true;
    // The detail passes' readings; set before the page is shown.
    std::vector<TempReading> temps;
    bool withWifi = true;

    DetailReading readDetail() override {
        using K = NetworkInterfaceInfo::Kind;
        DetailReading d;
        d.temperatures = temps;
        d.interfaces = {iface("wlp2s0", "Wi-Fi (wlp2s0)", K::wifi, true, "192.168.1.23", "fe80::8a4f:3cff:fe1a:2b9c", 0, 0),
                        iface("enp0s31f6", "Ethernet (enp0s31f6)", K::ethernet, false, {}, {}, 0, 0)};
        if (withWifi) d.wifi = WiFiInfo{.ssid = "Atelier-5G", .rssi = -52, .channel = 44, .txRate = 866.7, .security = "WPA2"};
        return d;
    }

    SystemSnapshot sample() override {
        const int i = n++;
        const double wave = 0.5 + 0.35 * std::sin(i / 6.0);
        SystemSnapshot s;
        s.cpuUsage = 0.2 + 0.5 * wave;
        s.cpuUser = s.cpuUsage * 0.7;
        s.cpuSystem = s.cpuUsage * 0.3;
        for (int c = 0; c < 8; ++c) s.perCore.push_back(std::clamp(wave * (0.3 + 0.1 * c) + 0.05 * (c % 3), 0.0, 1.0));
        s.load1 = 2.41;
        s.load5 = 1.87;
        s.load15 = 1.52;
        s.memoryTotal = 32LL << 30;
        s.memoryApp = (11LL << 30) + (i % 7) * (64LL << 20);
        s.memoryWired = 3LL << 30;
        s.memoryCompressed = 1LL << 30;
        s.memoryCached = 9LL << 30;
        s.memoryUsed = s.memoryApp + s.memoryWired + s.memoryCompressed;
        s.memoryPressure = 1;
        s.pageIns = 8'420'000'000;
        s.pageOuts = 96'500'000;
        s.swapTotal = 8LL << 30;
        s.swapUsed = 1536LL << 20;
        s.disk = VolumeCapacity(1'000'000'000'000, 412'000'000'000, 412'000'000'000);
        s.netDownBytesPerSec = 400'000 + 300'000 * std::sin(i / 4.0);
        s.netUpBytesPerSec = 60'000 + 40'000 * std::cos(i / 5.0);
        s.netInterfaces = {{"wlp2s0", {s.netDownBytesPerSec, s.netUpBytesPerSec, true}}, {"enp0s31f6", {0, 0, true}}};
        if (gpu) s.gpuUsage = 0.3 + 0.2 * wave;
        s.cpuTemp = 58.4;
        s.gpuTemp = 51.2;
        s.thermal = ThermalLevel::fair;
        s.fanRPM = 1840;
        return s;
    }
    TopProcesses topProcesses(int) override {
        TopProcesses t;
        t.byCPU = {{4121, "firefox-esr", 38.4, 1'200'000'000},
                   {1880, "gnome-shell", 12.5, 420'000'000},
                   {9311, "a-process-with-a-very-long-name-that-needs-truncating-in-the-middle", 7.2, 60'000'000},
                   {733, "Xorg", 3.1, 180'000'000},
                   {2210, "pipewire", 0.9, 30'000'000},
                   {1, "systemd", 0.04, 12'000'000}};
        t.byMemory = {{4121, "firefox-esr", 38.4, 2'400'000'000},
                      {5120, "code", 4.0, 1'100'000'000},
                      {1880, "gnome-shell", 12.5, 420'000'000},
                      {733, "Xorg", 3.1, 180'000'000}};
        return t;
    }
    std::optional<CpuFrequencyPair> cpuFrequency() override { return CpuFrequencyPair{3228, 2410}; }
};

class MonitorPage : public ::testing::Test {
protected:
    TempDir dir;
    std::shared_ptr<Defaults> settings = std::make_shared<Defaults>(QString::fromStdString((dir / "Ovra.conf").string()));
    std::shared_ptr<FixtureSource> source = std::make_shared<FixtureSource>();
    // Detail passes run at once on the GUI thread, within the tick that asks for them.
    LiveMonitor engine{source, {.detail = [](const LiveMonitor::Step& step) { step()(); }}};

    MonitorPage() {
        OLocale::setCurrent(OLang::zhHans);
        using C = TempReading::Category;
        source->temps = {{"k1", "Tctl", 61.2, C::cpu},        {"k2", "Tccd1", 57.9, C::cpu},
                         {"a1", "edge", 52.0, C::gpu},        {"n1", "Composite", 44.9, C::ssd},
                         {"b1", "BAT0", 33.0, C::battery},    {"z1", "acpitz", 48.0, C::ambient},
                         {"o1", "iwlwifi_1", 71.0, C::other}, {"o2", "pch_cannonlake", 86.0, C::other}};
    }
    ~MonitorPage() override {
        OLocale::setCurrent(OLang::system);
        OAppearance::setChoice(AppAppearance::system);
        QApplication::processEvents();
    }

    MonitorServices services() {
        MonitorServices s;
        s.engine = &engine;
        s.machineInfo = [] {
            MachineInfo m;
            m.chip = "AMD Ryzen 7 PRO 7840U w/ Radeon 780M Graphics";
            m.model = "ThinkPad T14 Gen 4";
            m.cores = 8;
            m.performanceCores = 4;
            m.efficiencyCores = 4;
            m.coreClusters = {true, true, true, true, false, false, false, false};
            m.uptime = "2 天 5 小时";
            return m;
        };
        s.clusterCounts = [] { return std::pair{4, 4}; };
        s.wallNow = [] { return 1'700'000'000.0; };
        s.history = [](MetricsHistoryStore::Range, double now) {
            std::vector<MetricsHistoryPoint> points;
            for (int i = 0; i < 60; ++i)
                points.push_back({now - 3600 + i * 60.0, 0.3 + 0.2 * std::sin(i / 5.0), 0.55, 0.2, 200'000.0 * i, 10'000});
            return points;
        };
        s.network.pingHost = "1.1.1.1";
        s.network.ping = [] { return std::optional<double>(23.4); };
        s.network.publicIP = [] { return std::optional<std::string>("203.0.113.7"); };
        s.settings = settings;
        s.inlineReads = true;
        return s;
    }

    // One publication per tick: each tick waits until the previous step (the show's own one
    // included) has landed, since the engine skips ticks while a step is on its way.
    void publish(int ticks) {
        for (int i = 0; i < ticks; ++i) {
            while (engine.isSampling()) {
                QSignalSpy landed(&engine, &LiveMonitor::changed);
                ASSERT_TRUE(landed.wait(5000));
            }
            QSignalSpy spy(&engine, &LiveMonitor::changed);
            ASSERT_TRUE(engine.tick());
            ASSERT_TRUE(spy.wait(5000));
        }
    }

    // The page on the app's canvas, in a window of the main window's detail size.
    struct Shown {
        std::unique_ptr<AppBackground> canvas;
        MonitorView* view = nullptr;
    };
    Shown show(MonitorTab tab, QSize size = {920, 1300}) {
        Shown s;
        s.canvas = std::make_unique<AppBackground>();
        auto* layout = new QVBoxLayout(s.canvas.get());
        layout->setContentsMargins(0, 0, 0, 0);
        s.view = new MonitorView(services(), tab);
        layout->addWidget(s.view);
        s.canvas->resize(size);
        s.canvas->show();
        QApplication::processEvents();
        // The show's own tick (and its detail pass) lands before the test looks.
        while (engine.isSampling()) {
            QSignalSpy landed(&engine, &LiveMonitor::changed);
            if (!landed.wait(5000)) break;
        }
        return s;
    }

    static void settle() {
        for (int i = 0; i < 4; ++i) QApplication::processEvents();
    }
};

} // namespace

TEST_F(MonitorPage, OpensOnItsInitialTabAndHoldsTheEngineOnlyWhileShown) {
    {
        auto shown = show(MonitorTab::cpu);
        EXPECT_EQ(shown.view->objectName(), QStringLiteral("MonitorView"));
        EXPECT_EQ(shown.view->tabBar()->selected(), 1);
        EXPECT_EQ(shown.view->tabPage()->objectName(), QStringLiteral("cpuTab"));
        EXPECT_EQ(engine.leaseCount(), 1);
        EXPECT_TRUE(engine.isRunning());

        for (int i : {0, 2, 3, 4, 1}) shown.view->tabBar()->choose(i);
        EXPECT_EQ(shown.view->tabPage()->objectName(), QStringLiteral("cpuTab"));
        EXPECT_EQ(engine.leaseCount(), 1); // tab switches lease nothing

        shown.canvas->hide();
        EXPECT_EQ(engine.leaseCount(), 0);
        EXPECT_FALSE(engine.isRunning());
        shown.canvas->show();
        EXPECT_EQ(engine.leaseCount(), 1);
    }
    EXPECT_EQ(engine.leaseCount(), 0); // gone while shown: released
    auto overview = show(MonitorTab::overview);
    EXPECT_EQ(overview.view->tabBar()->selected(), 0);
    EXPECT_EQ(overview.view->tabPage()->objectName(), QStringLiteral("overviewTab"));
}

TEST_F(MonitorPage, CpuTabShowsTheChosenCoreViewAndHidesAnEmptySensorCentre) {
    source->temps.clear();
    auto shown = show(MonitorTab::cpu);
    publish(3);
    settle();
    auto* page = shown.view->tabPage();
    auto* sensors = page->findChild<QWidget*>(QStringLiteral("sensorCentre"));
    ASSERT_NE(sensors, nullptr);
    EXPECT_FALSE(sensors->isVisible());
    EXPECT_TRUE(page->findChild<CoreBarsView*>()->isVisible());

    auto* picker = page->findChild<OSegmented*>(QStringLiteral("coreVizPicker"));
    ASSERT_NE(picker, nullptr);
    picker->choose(1);
    settle();
    EXPECT_EQ(settings->stringValue(QStringLiteral("ovra.monitor.coreViz")), QStringLiteral("rings"));
    auto* rings = page->findChild<CoreRingsView*>();
    ASSERT_TRUE(rings->isVisible());
    ASSERT_EQ(rings->clusters().size(), 2u); // performance and efficiency cores
    EXPECT_EQ(rings->clusters()[1].items.front().index, 4);

    picker->choose(2);
    settle();
    auto* heat = page->findChild<CoreHeatView*>();
    ASSERT_TRUE(heat->isVisible());
    EXPECT_TRUE(heat->data().grouped);
    EXPECT_EQ(heat->data().groups[0].rows[0].series.size(), engine.perCoreHistory().size());
}

TEST_F(MonitorPage, HistoryChartHoverReadsTheSampleUnderThePointer) {
    auto shown = show(MonitorTab::overview);
    publish(10);
    settle();
    auto charts = shown.view->tabPage()->findChildren<MonitorChart*>();
    ASSERT_EQ(charts.size(), 4);
    const auto n = charts[0]->values().size();
    EXPECT_GE(n, 11u); // the show's own tick and ten more
    EXPECT_TRUE(charts[0]->hoverText(1.0).endsWith(QStringLiteral("· 刚刚")));
    EXPECT_TRUE(charts[0]->hoverText(0.0).endsWith(QStringLiteral("· %1 秒前").arg(n - 1)))
        << charts[0]->hoverText(0.0).toStdString();

    // A stored range from the history store, stamped with clock times.
    shown.view->tabPage()->findChild<OSegmented*>(QStringLiteral("rangePicker"))->choose(1);
    settle();
    charts = shown.view->tabPage()->findChildren<MonitorChart*>();
    EXPECT_EQ(charts[0]->values().size(), 60u);
    EXPECT_TRUE(charts[0]->hoverText(0.5).contains(QLatin1Char(':')));
    EXPECT_EQ(shown.view->model().historyRange(), MetricsHistoryStore::Range::hour);
}

TEST_F(MonitorPage, NetworkTabHidesTheWifiCardWithoutWifi) {
    source->withWifi = false;
    auto shown = show(MonitorTab::network);
    settle();
    auto* wifi = shown.view->tabPage()->findChild<QWidget*>(QStringLiteral("wifiCard"));
    ASSERT_NE(wifi, nullptr);
    EXPECT_FALSE(wifi->isVisible());
    auto* list = shown.view->tabPage()->findChild<InterfacesView*>();
    ASSERT_EQ(list->entries().size(), 2u);
    EXPECT_EQ(list->entries()[1].rates, QStringLiteral("未连接"));
}

TEST_F(MonitorPage, EveryTabRendersInLightAndDark) {
    auto shown = show(MonitorTab::overview);
    publish(60);
    shown.view->model().setCoreViz(CoreViz::rings);
    settle();
    for (const auto appearance : {AppAppearance::light, AppAppearance::dark}) {
        OAppearance::setChoice(appearance);
        for (const auto tab : MonitorTabInfo::allCases) {
            shown.view->model().setTab(tab);
            settle();
            const QImage shot = shown.canvas->grab().toImage();
            ASSERT_FALSE(shot.isNull());
            const auto raw = MonitorTabInfo::rawValue(tab);
            const QString name = QStringLiteral("monitor-%1-%2.png")
                                     .arg(QString::fromLatin1(raw.data(), static_cast<qsizetype>(raw.size())),
                                          QString::fromStdString(AppAppearanceInfo::rawValue(appearance)));
            EXPECT_TRUE(shot.save(QDir(artifactsDir()).filePath(name))) << name.toStdString();
        }
        // The heat map as well.
        shown.view->model().setTab(MonitorTab::cpu);
        shown.view->model().setCoreViz(CoreViz::heat);
        settle();
        const QString heat =
            QStringLiteral("monitor-cpu-heat-%1.png").arg(QString::fromStdString(AppAppearanceInfo::rawValue(appearance)));
        EXPECT_TRUE(shown.canvas->grab().toImage().save(QDir(artifactsDir()).filePath(heat)));
        shown.view->model().setCoreViz(CoreViz::rings);
    }
}

// The live dot's timer: woken where the next frame begins while its ring shows, asleep until the
// next pulse once the ring has faded.
TEST(MonitorLiveDot, WakesExactlyForTheNextFrameAndSleepsWhileTheRingHasFaded) {
    const double periodMs = OLiveDot::period * 1000;
    struct Case {
        double phase;
        bool shows;
    };
    for (const auto& c :
         std::vector<Case>{{0.0, true}, {0.02, true}, {0.3, true}, {0.5, true}, {0.75, true}, {0.9, false}, {0.99, false}}) {
        SCOPED_TRACE(c.phase);
        EXPECT_EQ(PulseDot::ringShows(c.phase), c.shows);
        const int k = PulseDot::frameAt(c.phase);
        const int wait = PulseDot::nextFrameMs(c.phase);
        const double woken = c.phase + wait / periodMs;
        if (c.shows) {
            EXPECT_EQ(PulseDot::frameAt(woken), k + 1); // the next frame, none skipped
        } else {
            EXPECT_EQ(k, PulseDot::ringFrames);
            EXPECT_GE(woken, 1.0); // asleep until the next pulse
            EXPECT_LT(woken, 1.0 + 3 / periodMs);
        }
        EXPECT_EQ(PulseDot::frameAt(c.phase + (wait - 3) / periodMs), k); // not woken early
    }
    // A phase that cannot occur still gives a wait of a frame, never a busy loop.
    for (double bad : {-0.1, std::nan(""), 1.0}) EXPECT_GE(PulseDot::nextFrameMs(bad), 50);
}

TEST(MonitorLiveDot, FramesFollowTheEasedPulseInStepsThatLookAlike) {
    // Each frame is shown from its step's start to the next one and draws the ring where the
    // pulse has it halfway through. What the eye sees amiss is the ring's offset from the
    // pulse's own weighed by its opacity: never more than 0.7 pixel of radius at the ring's full
    // 0.55 for the badge's 7 pt dot, anywhere in a step, and at least half of that at a step's
    // start, or frames are spent where nothing is seen.
    const double dot = 7;
    const double most = 0.71 * 0.55;
    const auto radius = [&](double eased) { return dot / 2 * OLiveDot::ringScaleAt(eased); };
    const auto opacity = [](double eased) { return OLiveDot::ringOpacityAt(eased); };
    double lastStart = -1;
    for (int k = 0; k <= PulseDot::ringFrames; ++k) {
        SCOPED_TRACE(k);
        const double start = PulseDot::frameStart(k);
        EXPECT_GT(start, lastStart);
        EXPECT_NEAR(OLiveDot::ringScale(start), OLiveDot::ringScaleAt(PulseDot::frameEased(k)), 1e-6);
        if (k == PulseDot::ringFrames) {
            // The last drawn ring goes out: what it showed is its pen's width at its opacity.
            EXPECT_LE(1.5 / 2 * opacity(PulseDot::drawnEased(k - 1)), most);
            break;
        }
        const double from = PulseDot::frameEased(k), to = PulseDot::frameEased(k + 1), drawn = PulseDot::drawnEased(k);
        EXPECT_GT(drawn, from);
        EXPECT_LT(drawn, to);
        EXPECT_GE(opacity(drawn), 0.03); // still seen
        for (int i = 0; i <= 20; ++i) {
            const double e = from + (to - from) * i / 20;
            EXPECT_LE(std::abs(radius(drawn) - radius(e)) * opacity(e), most + 1e-6) << e;
        }
        EXPECT_GE((radius(drawn) - radius(from)) * opacity(from), most / 2);
        // Never faster than 12 frames a second, the fixed rate the pulse had before.
        if (k > 0) {
            EXPECT_GE((start - lastStart) * OLiveDot::period, 0.08);
        }
        // The repainted square holds the drawn ring with its pen.
        const QRectF r = PulseDot::frameRect(k, {0, 0}, dot);
        EXPECT_GE(r.width() / 2, radius(drawn) + 0.75);
        lastStart = start;
    }
}

namespace {
// A canvas as the detail view paints it, holding a plain row with the live dot inside.
class TestCanvas : public QWidget {
public:
    explicit TestCanvas(bool marked) {
        if (marked) AppBackground::markCanvas(this);
        auto* row = new QWidget(this);
        row->setGeometry(37, 21, 80, 40);
        dot = new PulseDot(OColor::success, 7, row);
        dot->move(5, 3);
        resize(320, 140);
    }
    PulseDot* dot;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        AppBackground::paint(p, QRectF(rect()), OAppearance::isDark(this));
    }
};

int largestDifference(const QImage& a, const QImage& b) {
    int most = a.size() == b.size() ? 0 : 255;
    for (int y = 0; most < 255 && y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            most = std::max({most, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
        }
    return most;
}
} // namespace

// While the charts' frames run, a ring frame is left to them only when one comes before the
// frame is more than half their interval late; otherwise the dot's own timer wakes for it.
TEST(MonitorLiveDot, LeavesAFrameToTheChartsOnlyWhenTheyComeInTime) {
    ASSERT_EQ(PulseDot::foldMs(), ChartFrames::intervalMs() / 2);
    struct Case {
        int dueMs;
        std::optional<int> chartsMs;
        bool left;
    };
    for (const auto& c : std::vector<Case>{{100, std::nullopt, false}, // the charts do not run
                                           {100, 50, true},            // before it: decided again then
                                           {100, 100, true},
                                           {100, 125, true}, // half an interval late
                                           {100, 126, false},
                                           {0, 25, true},
                                           {0, 26, false},
                                           {300, 950, false}}) { // a slow morph's far frame
        SCOPED_TRACE(testing::Message() << c.dueMs << " " << c.chartsMs.value_or(-1));
        EXPECT_EQ(PulseDot::leftToChartFrames(c.dueMs, c.chartsMs), c.left);
    }
}

// Beside morphing charts the dot's own timer sleeps and the charts' frames bring its ring's
// frames, each on the charts' frame nearest its start; once the charts stop, its timer wakes
// for the next frame again.
TEST(MonitorLiveDot, RidesTheChartsFramesWhileTheyRun) {
    double now = 1000;
    OFrameClock::pin(now);
    TestCanvas canvas(true);
    auto* chart = new MonitorChart({}, {.fill = true, .dot = true, .grid = true}, &canvas);
    chart->setGeometry(10, 80, 300, 46);
    canvas.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&canvas));
    PulseDot& dot = *canvas.dot;
    auto* own = dot.findChild<QTimer*>();
    ASSERT_TRUE(own && own->isActive());
    test::PaintCounter paints;
    dot.installEventFilter(&paints);
    chart->setValues(std::vector<double>(60, 0.2));
    chart->setValues(std::vector<double>(60, 0.8)); // far: a frame every tick
    ASSERT_TRUE(chart->morphing());
    EXPECT_TRUE(dot.pulsing());
    EXPECT_FALSE(own->isActive());
    QCoreApplication::processEvents(); // the ring's first frame, shown with the morph's start
    paints.count = 0;
    const double ringMs = PulseDot::frameStart(1) * OLiveDot::period * 1000; // when frame 1 begins
    const auto frameAt = [&](double ms) {
        now = 1000 + ms / 1000;
        OFrameClock::pin(now);
        ChartFrames::instance().tick();
        QCoreApplication::processEvents();
        return paints.count;
    };
    EXPECT_EQ(frameAt(ringMs - PulseDot::foldMs() - 5), 0) << "frame 1 begins after the next chart frame's middle";
    EXPECT_EQ(frameAt(ringMs - PulseDot::foldMs() + 5), 1) << "frame 1 shown with this chart frame";
    EXPECT_FALSE(own->isActive());
    EXPECT_EQ(frameAt(ringMs + 20), 1) << "frame 1 stands";
    frameAt(ChartMorph::duration * 1000 + 1); // the morph's end
    EXPECT_FALSE(ChartFrames::instance().running());
    EXPECT_TRUE(own->isActive()) << "the dot's own timer for its next frame";
    EXPECT_TRUE(dot.pulsing());
    OFrameClock::pin(std::nullopt);
}

// Reduce motion turned on while the dot pulses (the desktop's answer comes after the window
// shows) stops the pulse: no timer, no frame of the charts', and the window shows the dot alone
// as a dot shown with reduce motion on does. Turned off again, the pulse starts again.
TEST(MonitorLiveDot, StopsWhenReduceMotionTurnsOnWhileItPulses) {
    OFrameClock::pin(1000);
    TestCanvas pulsing(true), still(true);
    pulsing.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pulsing));
    PulseDot& dot = *pulsing.dot;
    auto* own = dot.findChild<QTimer*>();
    QCoreApplication::processEvents(); // the first frame: the ring at its start
    ASSERT_TRUE(dot.pulsing());
    OMotion::setReduceMotion(true);
    EXPECT_FALSE(dot.pulsing());
    EXPECT_FALSE(own->isActive());
    QCoreApplication::processEvents();
    still.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&still));
    EXPECT_FALSE(still.dot->pulsing());
    still.repaint();
    const auto window = [](QWidget& w) {
        return static_cast<QImage*>(w.backingStore()->paintDevice())->convertToFormat(QImage::Format_RGB32);
    };
    EXPECT_EQ(largestDifference(window(pulsing), window(still)), 0) << "the ring's last frame left on screen";
    OMotion::setReduceMotion(false);
    EXPECT_TRUE(dot.pulsing());
    EXPECT_TRUE(own->isActive());
    OFrameClock::pin(std::nullopt);
}

// On the canvas the dot draws the canvas beneath itself and is opaque, with the same pixels as a
// translucent dot over the canvas, also after the canvas was resized (its glows moved).
TEST(MonitorLiveDot, OnTheCanvasItDrawsTheCanvasBeneathItself) {
    TestCanvas opaque(true), translucent(false);
    opaque.show();
    translucent.show();
    EXPECT_TRUE(opaque.dot->testAttribute(Qt::WA_OpaquePaintEvent));
    EXPECT_FALSE(translucent.dot->testAttribute(Qt::WA_OpaquePaintEvent));
    for (const QSize size : {QSize(320, 140), QSize(900, 700)}) {
        SCOPED_TRACE(size.width());
        opaque.resize(size);
        translucent.resize(size);
        EXPECT_LE(largestDifference(opaque.grab().toImage(), translucent.grab().toImage()), 1);
    }
}

// On the canvas the dot's frame is copied straight into the window's image: the same pixels as
// the dot rendered through a painter, in its own square and nowhere else.
TEST(MonitorLiveDot, CopiedIntoTheWindowsImageAsItsPainterDrawsIt) {
    TestCanvas canvas(true);
    canvas.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&canvas));
    canvas.repaint();
    ASSERT_TRUE(canvas.backingStore() && canvas.backingStore()->paintDevice()->devType() == QInternal::Image);
    auto& window = *static_cast<QImage*>(canvas.backingStore()->paintDevice());
    const auto rgb = [](const QImage& img) { return img.convertToFormat(QImage::Format_RGB32); };
    EXPECT_EQ(largestDifference(rgb(window), rgb(canvas.grab().toImage())), 0);

    // Only the dot paints now: its square shows the dot again, the rest keeps the scribble.
    const QRect square(canvas.dot->mapTo(&canvas, QPoint(0, 0)), canvas.dot->size());
    window.fill(Qt::magenta);
    canvas.dot->repaint();
    EXPECT_EQ(largestDifference(rgb(window.copy(square)), rgb(canvas.dot->grab().toImage())), 0);
    QImage outside = rgb(window);
    QPainter(&outside).fillRect(square, Qt::magenta);
    QImage scribble(outside.size(), QImage::Format_RGB32);
    scribble.fill(Qt::magenta);
    EXPECT_EQ(largestDifference(outside, scribble), 0);

    // A part of it only: that part.
    window.fill(Qt::magenta);
    const QRect part(2, 3, 5, 4);
    canvas.dot->repaint(part);
    EXPECT_EQ(largestDifference(rgb(window.copy(part.translated(square.topLeft()))), rgb(canvas.dot->grab(part).toImage())), 0);
    EXPECT_EQ(QColor(window.pixel(square.topLeft() + QPoint(1, 1))), QColor(Qt::magenta));
}
