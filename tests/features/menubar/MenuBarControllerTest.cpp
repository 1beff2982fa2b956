#include "../ReduceMotion.h"
#include "AppModelFixture.h"
#include "design/controls/OLabel.h"
#include "design/controls/OMetricCard.h"
#include "domain/ByteCount.h"
#include "features/cleaning/SmartScanHome.h"
#include "features/hardware/HardwareCards.h"
#include "features/menubar/InputLag.h"
#include "features/menubar/MenuBarController.h"
#include "features/menubar/MenuBarPopover.h"
#include "features/menubar/MenuBarView.h"
#include "features/menubar/MenuMetricPanel.h"
#include "features/menubar/PanelData.h"
#include "features/menubar/PanelScheme.h"
#include "features/menubar/PanelWidgets.h"
#include "features/menubar/TrayAnchor.h"
#include "features/monitor/MonitorCards.h"
#include "features/shell/DetailView.h"
#include "features/shell/MainWindow.h"
#include "features/shell/PageRoute.h"
#include "features/shell/RootView.h"
#include "hardware/HardwareFixture.h"
#include "infrastructure/monitoring/LiveMetricsSampler.h"
#include "platform/desktop/RecordingStatusHost.h"
#include "platform/settings/Defaults.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <fstream>
#include <gtest/gtest.h>
#include <map>

namespace ovra {
namespace {

class MenuBarControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        model = fixture.makeModel();
        fixture.machine->next.cpuUsage = 0.125;
        fixture.machine->next.memoryUsed = 4;
        fixture.machine->next.memoryTotal = 16;
        fixture.machine->next.netDownBytesPerSec = 1.5e6;
        fixture.machine->next.netUpBytesPerSec = 2e3;
    }
    std::unique_ptr<MenuBarController> make() {
        MenuBarController::Actions actions{.showMainWindow = [this] { ++shown; }, .quit = [this] { ++quits; }};
        MenuBarController::Options options{
            .desktopPrefersDark = [] { return std::optional<bool>(false); },
            .clock = [this] { return now; },
            .pointer = [this] { return pointer; },
            .measurePanel = [this](std::optional<QPoint> at) { return at ? seenPanel : std::optional<QColor>(); },
            .keyboardModifiers = [this] { return held; },
            .showDelay = showDelay,
            .menuAt = menuAt,
        };
        return std::make_unique<MenuBarController>(*model, fixture.defaults, host, std::move(actions), std::move(options));
    }
    void set(const char* key, const QVariant& v) { fixture.defaults->setValue(QString::fromUtf8(key), v); }

    test::AppModelFixture fixture;
    std::unique_ptr<AppModel> model;
    RecordingStatusHost host;
    int shown = 0, quits = 0;
    std::chrono::steady_clock::time_point now{std::chrono::seconds(100)};
    QPoint pointer{0, 0};
    std::optional<QColor> seenPanel;
    Qt::KeyboardModifiers held = Qt::NoModifier;
    std::chrono::milliseconds showDelay{0};
    std::function<std::optional<QPoint>(QPoint)> menuAt; // empty: the platform's place
};

// What a press elsewhere does to a panel that does not hold the pointer: the activation the
// window manager gave it goes away.
void deactivate(QWidget& w) {
    QEvent given(QEvent::WindowActivate), taken(QEvent::WindowDeactivate);
    QCoreApplication::sendEvent(&w, &given);
    QCoreApplication::sendEvent(&w, &taken);
}

// A window manager that never activated the panel tells it of another window's activation going.
void deactivateUngiven(QWidget& w) {
    QEvent taken(QEvent::WindowDeactivate);
    QCoreApplication::sendEvent(&w, &taken);
}

// A press anywhere on the screen, with the pointer at `at`, as a panel that hears presses learns of it.
void pressAt(MenuBarPopover& pop, QPoint& pointer, QPoint at) {
    pointer = at;
    pop.screenPressed();
}

TEST_F(MenuBarControllerTest, DefaultsShowNetworkMemoryAndCpuAndStartTheTick) {
    auto c = make();
    EXPECT_EQ(host.items(), (QStringList{"network", "memory", "cpu"}));
    ASSERT_NE(model->metricsTimer(), nullptr);
    EXPECT_TRUE(model->metricsTimer()->isActive());
    EXPECT_EQ(c->style("cpu"), MenuBarStyle::rich);
    EXPECT_EQ(c->style("memory"), MenuBarStyle::rich);
    EXPECT_EQ(c->style("network"), MenuBarStyle::graph);
    EXPECT_EQ(c->style("temp"), MenuBarStyle::iconValue);
    // Drawn before the first tick: zeros and the rate placeholders.
    EXPECT_EQ(host.item("cpu")->label, QStringLiteral("0%"));
    EXPECT_EQ(host.item("network")->label, QStringLiteral("↑ 0B  ↓ 0B"));
    EXPECT_EQ(host.item("cpu")->icon.small.size(), QSize(22, 22));
    EXPECT_EQ(host.item("cpu")->icon.large.size(), QSize(44, 44));
}

TEST_F(MenuBarControllerTest, ShowKeysStylesAndColours) {
    for (const auto& row : MenuBarController::config) set(row.key, false);
    set("ovra.mb.gpu", true);
    set("ovra.mb.combined", true);
    set("ovra.mb.cpu.style", "Ring"); // no style: the default
    set("ovra.mb.colored", true);
    set("ovra.mb.memory.colored", false);
    auto c = make();
    EXPECT_EQ(host.items(), (QStringList{"gpu", "combined"}));
    EXPECT_EQ(c->style("gpu"), MenuBarStyle::rich);
    EXPECT_EQ(c->style("cpu"), MenuBarStyle::rich);
    EXPECT_TRUE(c->colored("cpu"));
    EXPECT_FALSE(c->colored("memory"));
    set("ovra.mb.memory.style", "ring");
    EXPECT_EQ(c->style("memory"), MenuBarStyle::ring);
    EXPECT_FALSE(c->request("unknown", std::nullopt));

    for (const auto& row : MenuBarController::config) set(row.key, false);
    c->runPendingRebuild();
    EXPECT_TRUE(host.items().isEmpty());
}

TEST_F(MenuBarControllerTest, ABurstOfSettingsWritesRebuildsOnceAndKeepsItems) {
    auto c = make();
    const int before = c->rebuildCount();
    const int adds = host.adds;
    for (int i = 0; i < 10; ++i) set("ovra.mb.disk", i % 2 == 0);
    EXPECT_TRUE(c->rebuildPending());
    // A coarse timer may fire up to 5 % (7 ms) before the debounce interval is over.
    EXPECT_EQ(c->rebuildTimerType(), Qt::PreciseTimer);
    EXPECT_EQ(c->rebuildCount(), before);
    c->runPendingRebuild();
    EXPECT_EQ(c->rebuildCount(), before + 1);
    EXPECT_FALSE(c->rebuildPending());
    EXPECT_EQ(host.items(), (QStringList{"network", "memory", "cpu"})); // the last write was false
    EXPECT_EQ(host.adds, adds);                                         // nothing re-created
    set("ovra.mb.temp", true);
    c->runPendingRebuild();
    EXPECT_EQ(host.items(), (QStringList{"network", "memory", "cpu", "temp"}));
    EXPECT_EQ(host.item("temp")->label, QStringLiteral("—°"));
}

TEST_F(MenuBarControllerTest, EveryTickRedrawsEveryItem) {
    auto c = make();
    const int before = host.item("cpu")->imageUpdates;
    model->refreshMetrics();
    EXPECT_EQ(host.item("cpu")->imageUpdates, before + 1);
    EXPECT_EQ(host.item("network")->imageUpdates, before + 1);
    EXPECT_EQ(host.item("cpu")->label, QStringLiteral("13%"));
    EXPECT_EQ(host.item("memory")->label, QStringLiteral("25%"));
    EXPECT_EQ(host.item("network")->label, QStringLiteral("↑ 2K  ↓ 1.5M"));
    EXPECT_TRUE(host.item("cpu")->toolTipTitle.contains(QStringLiteral("处理器")));
    const auto wide = c->image("cpu", model->liveSnapshot());
    EXPECT_EQ(wide.image.height(), 36);
    EXPECT_TRUE(wide.isTemplate);
}

// What each item was handed so far: images, tooltips, labels.
struct HandOvers {
    int images = 0, toolTips = 0, labels = 0;
    bool operator==(const HandOvers&) const = default;
    HandOvers operator-(const HandOvers& o) const { return {images - o.images, toolTips - o.toolTips, labels - o.labels}; }
};
std::map<QString, HandOvers> handOvers(const RecordingStatusHost& host) {
    std::map<QString, HandOvers> out;
    for (const auto& id : host.items())
        if (const auto* item = host.item(id)) out[id] = {item->imageUpdates, item->toolTipUpdates, item->labelUpdates};
    return out;
}
std::map<QString, HandOvers> since(const std::map<QString, HandOvers>& before, const RecordingStatusHost& host) {
    auto now = handOvers(host);
    for (auto& [id, n] : now)
        if (const auto it = before.find(id); it != before.end()) n = n - it->second;
    return now;
}

TEST_F(MenuBarControllerTest, AnItemIsHandedOverOnlyWhenWhatItShowsChanged) {
    auto c = make();
    model->refreshMetrics();
    using H = std::map<QString, HandOvers>;
    auto before = handOvers(host);

    // The same figures again: the CPU's bars moved on (its history grew), the memory's pie and
    // the network's rates look the same; no value text changed.
    fixture.machine->next.netDownBytesPerSec = 1.51e6; // still "1.5M"
    model->refreshMetrics();
    EXPECT_EQ(since(before, host), (H{{"cpu", {1, 0, 0}}, {"memory", {0, 0, 0}}, {"network", {0, 0, 0}}}));

    // A new value: that item's picture, tooltip and label.
    before = handOvers(host);
    fixture.machine->next.memoryUsed = 8;
    model->refreshMetrics();
    EXPECT_EQ(since(before, host), (H{{"cpu", {1, 0, 0}}, {"memory", {1, 1, 1}}, {"network", {0, 0, 0}}}));
    EXPECT_EQ(host.item("memory")->label, QStringLiteral("50%"));

    // A darker panel redraws every picture; the texts stay.
    before = handOvers(host);
    seenPanel = QColor(20, 20, 20);
    c->measurePanel(QPoint(5, 5));
    EXPECT_EQ(since(before, host), (H{{"cpu", {1, 0, 0}}, {"memory", {1, 0, 0}}, {"network", {1, 0, 0}}}));

    // An item switched off and on again is handed over whole.
    set("ovra.mb.network", false);
    c->runPendingRebuild();
    set("ovra.mb.network", true);
    c->runPendingRebuild();
    EXPECT_EQ(host.item("network")->imageUpdates, 1);
    EXPECT_EQ(host.item("network")->label, QStringLiteral("↑ 2K  ↓ 1.5M"));
}

TEST_F(MenuBarControllerTest, NothingIsDrawnWhileNoTrayShowsTheItems) {
    host.setHasTray(false);
    auto c = make();
    model->refreshMetrics();
    EXPECT_EQ(host.items(), (QStringList{"network", "memory", "cpu"}));
    using H = std::map<QString, HandOvers>;
    const H none{{"cpu", {}}, {"memory", {}}, {"network", {}}};
    EXPECT_EQ(handOvers(host), none);

    // A tray comes: every item at once, with the figures of now.
    host.setHasTray(true);
    EXPECT_EQ(handOvers(host), (H{{"cpu", {1, 1, 1}}, {"memory", {1, 1, 1}}, {"network", {1, 1, 1}}}));
    EXPECT_EQ(host.item("cpu")->label, QStringLiteral("13%"));

    // It goes and comes back: handed over again, even with nothing changed.
    auto before = handOvers(host);
    host.setHasTray(false);
    model->refreshMetrics();
    EXPECT_EQ(since(before, host), none);
    host.setHasTray(true);
    EXPECT_EQ(since(before, host), (H{{"cpu", {1, 1, 1}}, {"memory", {1, 1, 1}}, {"network", {1, 1, 1}}}));
}

TEST_F(MenuBarControllerTest, NetworkHistoryIsScaledByTheBusiestDirection) {
    auto c = make();
    EXPECT_EQ(c->netNormHistory(), std::vector<double>{0.0}); // the model's first tick
    fixture.machine->next.netDownBytesPerSec = 0.5;
    fixture.machine->next.netUpBytesPerSec = 0.2;
    model->refreshMetrics();
    EXPECT_EQ(c->netNormHistory(), (std::vector<double>{0.0, 0.5})); // below 1: divided by 1
    fixture.machine->next.netDownBytesPerSec = 5e6;
    fixture.machine->next.netUpBytesPerSec = 5e7;
    model->refreshMetrics();
    const auto h = c->netNormHistory();
    ASSERT_EQ(h.size(), 3u);
    EXPECT_DOUBLE_EQ(h[2], 0.1);
}

TEST_F(MenuBarControllerTest, ZeroTotalsReadZeroPercent) {
    auto c = make();
    SystemSnapshot s;
    s.memoryTotal = 0;
    s.memoryUsed = 5;
    EXPECT_DOUBLE_EQ(c->request("memory", s)->fraction, 0);
    EXPECT_DOUBLE_EQ(c->request("disk", s)->fraction, 0);
    s.disk = VolumeCapacity(100, 25, 25);
    EXPECT_DOUBLE_EQ(c->request("disk", s)->fraction, 0.75);
}

// The tray, the home card and the monitor's memory tab show the figures of the monitor's latest
// tick, read from a fixture /proc/meminfo and a fixture volume: used memory is total minus
// MemAvailable, the disk's share is df's.
TEST_F(MenuBarControllerTest, TrayHomeCardAndMonitorShowTheSameTicksFigures) {
    test::TempDir machine;
    const auto meminfo = [&](int availableKiB) {
        machine.write("proc/meminfo", "MemTotal:       16000000 kB\nMemFree:         1000000 kB\nMemAvailable:   " +
                                          std::to_string(availableKiB) +
                                          " kB\nAnonPages:       2000000 kB\nShmem:            300000 kB\n"
                                          "Cached:          6000000 kB\nSUnreclaim:       100000 kB\n");
    };
    // 270.55 GB of which 167.8 GB are held back for root and 65 GB are left to users.
    VolumeSpace volume{270'550'000'000, 232'800'000'000, 65'000'000'000};
    LiveMetricsSampler::Options options;
    options.root = machine.path();
    options.home = machine.path();
    options.volume = [&](const std::filesystem::path&) { return std::optional<VolumeSpace>(volume); };
    LiveMetricsSampler sampler(options);
    fixture.machine->onSample = [&] { fixture.machine->next = sampler.sample(); };
    fixture.machine->capacity = VolumeCapacity(volume.total, volume.free, volume.available);
    set("ovra.mb.disk", true);
    auto c = make();
    test::ReduceMotion still; // the home card stands whole at once
    SmartScanDashboard home(*model, {});
    const auto card = [&](const char* name) { return home.findChild<OMetricCard*>(QString::fromUtf8(name))->value(); };

    for (const auto& [available, shown] : {std::pair{12'000'000, "25%"}, std::pair{8'000'000, "50%"}}) {
        meminfo(available);
        model->refreshMetrics();
        const auto memory = memoryData(EngineState::of(model->monitor()));
        EXPECT_EQ(host.item("memory")->label, QString::fromUtf8(shown));
        EXPECT_EQ(card("memoryCard"), QString::fromUtf8(shown));
        EXPECT_EQ(memory.usage.centre, QString::fromUtf8(shown));
        EXPECT_EQ(memory.usage.used, QString::fromStdString(formattedMemory((16'000'000LL - available) * 1024)));
    }

    // df: 37.75 GB used of the 102.75 GB a user can hold, 36.7 % rounded up; then 36.2 GB used,
    // 35.2 % rounded up (where rounding to the nearest would read 35 %).
    for (const auto& [free, shown] : {std::pair{volume.free, "37%"}, std::pair{volume.total - 36'200'000'000, "36%"}}) {
        volume.free = free;
        volume.available = free - 167'800'000'000;
        fixture.machine->capacity = VolumeCapacity(volume.total, volume.free, volume.available);
        model->refreshMetrics();
        EXPECT_EQ(card("diskCard"), QString::fromUtf8(shown));
        EXPECT_EQ(host.item("disk")->label, QString::fromUtf8(shown));
        EXPECT_EQ(overviewData(EngineState::of(model->monitor()), std::nullopt).gauges[3].valueText, QString::fromUtf8(shown));
    }
}

// One tick's processor, memory and GPU shares read as one whole percent on every surface that
// shows them: the tray's glyphs, its panels' rings and chips and its overview, the home card,
// the monitor's overview, memory, processor and GPU figures, and the hardware page's memory and
// GPU. The shares sit at the edges of the rounding: just below and at a half, a hair below a
// whole number, near 0 and near 100 %.
TEST_F(MenuBarControllerTest, EverySurfaceReadsATicksSharesAsOneFigure) {
    set("ovra.mb.gpu", true);
    auto c = make();
    test::ReduceMotion still;
    // The panels' shape (two cores, a GPU) stays: the ticks below give the same widgets new values.
    fixture.machine->next.perCore = {0, 0};
    fixture.machine->next.gpuUsage = 0;
    model->refreshMetrics();
    SmartScanDashboard home(*model, {});
    MenuMetricPanel memoryPanel(*model, MenuMetric::memory, {});
    MenuMetricPanel cpuPanel(*model, MenuMetric::cpu, {});
    MenuMetricPanel gpuPanel(*model, MenuMetric::gpu, {});
    HardwareViewModel hardware(std::make_shared<test::FakeHardwareSources>());
    // Every whole percent a panel shows (its rings, chips and figures of the share; the process
    // rows show each process's own share, "%.1f%%").
    const auto percents = [](QWidget* panel) {
        QStringList all, out;
        for (auto* l : panel->findChildren<OLabel*>()) all << l->text();
        for (auto* f : panel->findChildren<RollingFigure*>()) all << f->text();
        for (const auto& t : all)
            if (t.endsWith(QLatin1Char('%')) && !t.contains(QLatin1Char('.'))) out << t;
        return out;
    };
    const auto hardwareTexts = [](std::vector<QWidget*> rows) {
        const auto texts = test::shownTexts(rows);
        qDeleteAll(rows);
        return texts;
    };
    const std::pair<double, const char*> shares[] = {{0.084, "8%"},   {0.085, "9%"},  {0.0899, "9%"}, {0.002, "0%"},
                                                     {0.996, "100%"}, {0.285, "29%"}, {0.29, "29%"},  {0.5, "50%"}};
    for (const auto& [share, text] : shares) {
        SCOPED_TRACE(share);
        const QString want = QString::fromUtf8(text);
        auto& next = fixture.machine->next;
        next.memoryTotal = 100'000'000'000;
        next.memoryUsed = std::llround(share * 1e11);
        next.cpuUsage = next.cpuUser = next.cpuSystem = share;
        next.perCore = {share, share};
        next.gpuUsage = share;
        model->refreshMetrics();
        const SystemSnapshot& s = *model->liveSnapshot();

        for (const char* item : {"cpu", "memory", "gpu"}) EXPECT_EQ(host.item(item)->label, want) << item;
        for (auto* panel : {&memoryPanel, &cpuPanel, &gpuPanel}) {
            const auto shown = percents(panel);
            EXPECT_FALSE(shown.isEmpty());
            for (const auto& t : shown) EXPECT_EQ(t, want) << shown.join('|').toStdString();
        }
        const auto cards = PanelData::overviewCards(s);
        for (std::size_t i : {0u, 1u, 2u}) EXPECT_EQ(QString::fromStdString(cards[i].trailing), want) << cards[i].title;
        EXPECT_EQ(QString::fromStdString(cards[0].rows[0].value), want);
        EXPECT_EQ(home.findChild<OMetricCard*>(QStringLiteral("memoryCard"))->value(), want);

        const auto engine = EngineState::of(model->monitor());
        const auto overview = overviewData(engine, std::nullopt);
        for (std::size_t i : {0u, 1u, 2u}) EXPECT_EQ(overview.gauges[i].valueText, want) << i;
        EXPECT_EQ(memoryData(engine).usage.centre, want);
        const auto cpuRows = cpuStatRows(engine);
        for (std::size_t i : {0u, 1u, 2u}) EXPECT_EQ(cpuRows[i].value, want) << cpuRows[i].label.toStdString();
        EXPECT_EQ(gpuData(engine).usageText, want);

        EXPECT_TRUE(hardwareTexts(hwcards::memory(s, hardware)).contains(want));
        EXPECT_TRUE(hardwareTexts(hwcards::gpu(s, hardware)).contains(want));
    }
}

TEST_F(MenuBarControllerTest, GpuCellIsUnavailableWithoutAGpuSource) {
    auto c = make();
    SystemSnapshot s; // no utilisation source
    const auto none = c->request("gpu", s);
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->available);
    EXPECT_TRUE(none->history.empty());
    EXPECT_EQ(MenuBarGlyph::valueText(*none), QStringLiteral("—"));
    EXPECT_FALSE(c->request("gpu", std::nullopt)->available);
    s.gpuUsage = 0.125;
    const auto some = c->request("gpu", s);
    EXPECT_TRUE(some->available);
    EXPECT_EQ(MenuBarGlyph::valueText(*some), QStringLiteral("13%"));
}

TEST_F(MenuBarControllerTest, ContextMenuActions) {
    auto c = make();
    std::unique_ptr<QMenu> menu(c->contextMenu());
    const auto actions = menu->actions();
    ASSERT_EQ(actions.size(), 4);
    EXPECT_EQ(actions[0]->text(), QStringLiteral("打开 Ovra"));
    EXPECT_EQ(actions[1]->text(), QStringLiteral("设置…"));
    EXPECT_TRUE(actions[2]->isSeparator());
    EXPECT_EQ(actions[3]->text(), QStringLiteral("退出 Ovra"));
    actions[1]->trigger();
    EXPECT_EQ(model->selection(), ModuleID::settings);
    EXPECT_EQ(shown, 1);
    actions[0]->trigger();
    EXPECT_EQ(shown, 2);
    actions[3]->trigger();
    EXPECT_EQ(quits, 1);
    // A context click leaves the popover as it was.
    host.click("cpu", StatusClick::primary, QPoint(100, 10));
    ASSERT_TRUE(c->popover().isVisible());
    host.click("cpu", StatusClick::context, QPoint(100, 10));
    EXPECT_TRUE(c->popover().isVisible());
    EXPECT_EQ(c->popover().shownId(), QStringLiteral("cpu"));
}

// The tray hosts' own menu and the popped-up one have the same lines; a Ctrl-click opens the
// menu like a right click and leaves the panel alone.
TEST_F(MenuBarControllerTest, TheHostsMenuAndTheCtrlClick) {
    auto c = make();
    const auto entries = host.menuEntries();
    ASSERT_EQ(entries.size(), 4);
    EXPECT_EQ(entries[0].title, QStringLiteral("打开 Ovra"));
    EXPECT_EQ(entries[1].title, QStringLiteral("设置…"));
    EXPECT_EQ(entries[1].shortcut, QStringLiteral("Ctrl+,"));
    EXPECT_TRUE(entries[2].separator);
    EXPECT_EQ(entries[3].title, QStringLiteral("退出 Ovra"));
    entries[1].trigger();
    EXPECT_EQ(model->selection(), ModuleID::settings);
    EXPECT_EQ(shown, 1);
    entries[3].trigger();
    EXPECT_EQ(quits, 1);

    held = Qt::ControlModifier;
    host.click("cpu", StatusClick::primary, QPoint(100, 10));
    EXPECT_FALSE(c->popover().isVisible());
    QMenu* menu = nullptr;
    for (auto* w : QApplication::topLevelWidgets())
        if (auto* m = qobject_cast<QMenu*>(w); m && m->isVisible()) menu = m;
    ASSERT_TRUE(menu) << "the context menu pops up";
    EXPECT_EQ(menu->actions().size(), 4);
    menu->close();
    held = Qt::NoModifier;
    host.click("cpu", StatusClick::primary, QPoint(100, 10));
    EXPECT_TRUE(c->popover().isVisible());
    c.reset();
    EXPECT_TRUE(host.menuEntries().isEmpty()) << "no menu outlives the controller";
}

// Where the app has no window a menu of its own could stand on (a native Wayland client with no
// window focused), a Ctrl-click opens the panel rather than a menu in a window of its own.
TEST_F(MenuBarControllerTest, ACtrlClickWithNowhereForAMenuOpensThePanel) {
    menuAt = [](QPoint) { return std::optional<QPoint>(); };
    auto c = make();
    const auto menus = [] {
        QList<QWidget*> shown;
        for (auto* w : QApplication::topLevelWidgets())
            if (qobject_cast<QMenu*>(w) && w->isVisible()) shown << w;
        return shown;
    };
    const auto before = menus();
    held = Qt::ControlModifier;
    host.click("cpu", StatusClick::primary, QPoint(100, 10));
    EXPECT_TRUE(c->popover().isVisible());
    EXPECT_EQ(c->popover().shownId(), QStringLiteral("cpu"));
    EXPECT_EQ(menus(), before) << "a menu popped up";
    c->popover().closePanel();
}

// The menu pops up at the click where the app places its windows itself; a native Wayland
// client's menu is a popup of its focused window, at that window's corner, and has no place
// while no window of the app's is focused.
TEST(MenuBarControllerPlaces, TheItemsMenuAtTheClickOrOnTheFocusedWindow) {
    const QPoint click(1300, 14);
    const QRect focused(500, 200, 320, 480);
    const QPoint corner = focused.topLeft() + QPoint(MenuBarController::menuInset, MenuBarController::menuInset);
    struct Case {
        DisplayServerKind kind;
        std::optional<QRect> focused;
        std::optional<QPoint> expected;
    } cases[] = {
        {DisplayServerKind::x11, std::nullopt, click},      {DisplayServerKind::x11, focused, click},
        {DisplayServerKind::xwayland, std::nullopt, click}, {DisplayServerKind::xwayland, focused, click},
        {DisplayServerKind::wayland, focused, corner},      {DisplayServerKind::wayland, std::nullopt, std::nullopt},
        {DisplayServerKind::other, std::nullopt, click},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        EXPECT_EQ(MenuBarController::menuPlace(c.kind, click, c.focused), c.expected);
    }
}

// "打开监视器" in a panel selects the monitor page and brings the window forward.
TEST_F(MenuBarControllerTest, OpenMonitorSelectsTheMonitorPage) {
    auto c = make();
    model->setSelection(ModuleID::settings);
    for (const char* id : {"cpu", "combined"}) {
        SCOPED_TRACE(id);
        model->setSelection(ModuleID::settings);
        now += std::chrono::seconds(1);
        host.click(id, StatusClick::primary, QPoint(200, 12));
        ASSERT_TRUE(c->popover().isVisible());
        auto* open = c->popover().findChild<QAbstractButton*>(QStringLiteral("openMonitor"));
        ASSERT_TRUE(open);
        const int before = shown;
        open->click();
        EXPECT_EQ(model->selection(), ModuleID::monitor);
        EXPECT_EQ(shown, before + 1);
        EXPECT_FALSE(c->popover().isVisible());
    }
}

// The main window as the app wires it to the tray: on a first start its welcome overlay
// covers the pages, and the tray's "打开监视器" and "设置…" must still show their page in it.
TEST_F(MenuBarControllerTest, TheTraysPageCommandsShowTheirPageInTheWindowEvenBeforeTheWelcomeEnds) {
    struct Case {
        const char* item;
        bool fromMenu; // the menu's settings entry, else the panel's open-monitor button
        PageKind page;
    };
    const Case cases[] = {
        {"cpu", false, PageKind::monitor}, {"combined", false, PageKind::monitor}, {"cpu", true, PageKind::settings}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.item) + (c.fromMenu ? " menu" : " panel"));
        auto m = fixture.makeModel(); // never onboarded: the welcome overlay is due
        ASSERT_TRUE(m->showOnboarding());
        MainWindow window(*m);
        window.show();
        window.hide(); // closed to the tray
        MenuBarController::Actions actions{.showMainWindow = [&] {
            window.showNormal();
            window.raise();
            window.activateWindow();
        }};
        RecordingStatusHost ownHost;
        MenuBarController c2(*m, fixture.defaults, ownHost, std::move(actions),
                             {.clock = [this] { return now; }, .pointer = [this] { return pointer; }});
        now += std::chrono::seconds(1);
        if (c.fromMenu) {
            const auto entries = ownHost.menuEntries();
            ASSERT_GE(entries.size(), 2);
            entries[1].trigger();
        } else {
            ownHost.click(QString::fromLatin1(c.item), StatusClick::primary, QPoint(200, 12));
            auto* open = c2.popover().findChild<QAbstractButton*>(QStringLiteral("openMonitor"));
            ASSERT_TRUE(open);
            open->click();
        }
        QApplication::processEvents();
        EXPECT_TRUE(window.isVisible());
        EXPECT_FALSE(window.root()->onboarding()) << "the welcome overlay stands aside";
        EXPECT_EQ(window.root()->detail()->route().kind, c.page);
        EXPECT_EQ(window.root()->detail()->page()->objectName().toStdString(), pageName(c.page));
        EXPECT_FALSE(fixture.defaults->boolValue(QString::fromUtf8(AppModel::onboardedKey), false))
            << "the welcome comes back at the next start";
    }
}

// Settings another process wrote reach the items once the file is read again.
TEST_F(MenuBarControllerTest, SettingsChangedInTheFileRebuildTheItems) {
    auto c = make();
    fixture.defaults->sync();
    std::ofstream(fixture.defaults->fileName().toStdString(), std::ios::trunc)
        << "[General]\novra.mb.cpu=false\novra.mb.gpu=true\novra.mb.network=true\n";
    EXPECT_FALSE(fixture.defaults->reload().isEmpty());
    EXPECT_TRUE(c->rebuildPending());
    c->runPendingRebuild();
    EXPECT_EQ(host.items(), (QStringList{"network", "memory", "gpu"})); // new items come last
}

// The plain glyphs' colour: the user's choice, else the panel's measured colour, which beats a
// light preference on a dark panel, else the desktop's preference.
TEST(PanelSchemeTest, ChoiceMeasuredPanelPreferencePalette) {
    struct Case {
        const char* name;
        PanelSchemeInputs in;
        bool dark;
    };
    const QColor black(0x10, 0x10, 0x10), white(0xf0, 0xf0, 0xf0), mid(0x80, 0x80, 0x80);
    const Case cases[] = {
        {"setting dark", {.setting = PanelScheme::dark, .measuredPanel = white, .desktopPrefersDark = false}, true},
        {"setting light", {.setting = PanelScheme::light, .measuredPanel = black, .desktopPrefersDark = true}, false},
        {"dark panel, light preference", {.measuredPanel = black, .desktopPrefersDark = false}, true},
        {"light panel, dark preference", {.measuredPanel = white, .desktopPrefersDark = true}, false},
        {"grey panel takes black glyphs", {.measuredPanel = mid}, false},
        {"preference alone", {.desktopPrefersDark = true}, true},
        {"palette alone", {.paletteIsDark = true}, true},
        {"nothing known", {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PanelSchemes::panelIsDark(c.in), c.dark);
    }
    EXPECT_EQ(PanelSchemes::fromRaw("dark"), PanelScheme::dark);
    EXPECT_EQ(PanelSchemes::fromRaw("light"), PanelScheme::light);
    EXPECT_EQ(PanelSchemes::fromRaw("Dark"), PanelScheme::automatic);
    EXPECT_EQ(PanelSchemes::fromRaw(""), PanelScheme::automatic);
    EXPECT_NEAR(PanelSchemes::contrast(Qt::black, Qt::white), 21.0, 1e-9);

    // The panel seen around an item: its flat colour outweighs the item's own glyph.
    QImage around(32, 32, QImage::Format_RGB32);
    around.fill(QColor(0x30, 0x30, 0x38));
    QPainter p(&around);
    p.fillRect(QRect(8, 8, 14, 14), Qt::white);
    p.end();
    const auto seen = PanelSchemes::dominantColour(around);
    ASSERT_TRUE(seen);
    EXPECT_LT(std::abs(seen->red() - 0x30), 8);
    EXPECT_TRUE(PanelSchemes::isDark(*seen));
    EXPECT_FALSE(PanelSchemes::dominantColour(QImage()));
}

// A click lets the controller see its panel: a dark bar under a light preference turns the
// plain glyphs light; the user's choice stays above what is seen.
TEST_F(MenuBarControllerTest, AMeasuredDarkPanelTurnsThePlainGlyphsLight) {
    auto c = make();
    EXPECT_FALSE(c->panelIsDark()); // the desktop prefers light, nothing seen yet
    seenPanel = QColor(0x1c, 0x1c, 0x1c);
    host.click("cpu", StatusClick::context, QPoint(100, 10));
    EXPECT_TRUE(c->panelIsDark());
    const auto lightestAlpha = [&](const QString& id) {
        int best = 0;
        const QImage& img = host.item(id)->icon.large;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (qAlpha(img.pixel(x, y)) == 255) best = std::max(best, qGray(img.pixel(x, y)));
        return best;
    };
    EXPECT_GT(lightestAlpha("cpu"), 200) << "light glyphs on the dark bar";
    set("ovra.mb.panelScheme", "light");
    c->runPendingRebuild();
    EXPECT_FALSE(c->panelIsDark());
    EXPECT_LT(lightestAlpha("cpu"), 60);
}

// The best contrast of `icon` laid over a bar of colour `bar`, against that colour.
double bestContrastOn(const QImage& icon, const QColor& bar) {
    QImage on(icon.size(), QImage::Format_RGB32);
    on.fill(bar);
    QImage flat = icon;
    flat.setDevicePixelRatio(1);
    QPainter(&on).drawImage(0, 0, flat);
    double best = 1;
    for (int y = 0; y < on.height(); ++y)
        for (int x = 0; x < on.width(); ++x) best = std::max(best, PanelSchemes::contrast(QColor(on.pixel(x, y)), bar));
    return best;
}

// While nothing is seen of the panel the plain glyphs carry a rim of the opposite lightness and
// read on a black and on a light bar; once it is seen they take its contrast; a panel that turns
// light (a theme switch) is followed without any click; a chosen scheme draws no rim.
TEST_F(MenuBarControllerTest, GlyphsReadOnAnUnseenPanelAndFollowOneThatChanges) {
    const QColor black(0, 0, 0), light(0xf2, 0xf2, 0xf2), dark(0x20, 0x20, 0x24);
    auto c = make();
    model->refreshMetrics();
    struct Look {
        const char* name;
        std::function<void()> step;
        bool haloed;
        std::vector<QColor> readsOn;
    };
    const Look looks[] = {
        {"nothing seen", [] {}, true, {black, light, dark}},
        {"a dark panel seen at a click",
         [&] {
             seenPanel = dark;
             host.click("cpu", StatusClick::context, QPoint(100, 10));
         },
         false,
         {dark, black}},
        {"the panel turned light",
         [&] {
             seenPanel = light;
             c->followPanel();
         },
         false,
         {light}},
        {"the user chose dark",
         [&] {
             set("ovra.mb.panelScheme", "dark");
             c->runPendingRebuild();
         },
         false,
         {dark, black}},
    };
    for (const auto& look : looks) {
        SCOPED_TRACE(look.name);
        look.step();
        EXPECT_EQ(c->glyphsHaloed(), look.haloed);
        for (const char* id : {"cpu", "memory", "network"})
            for (const auto& bar : look.readsOn) {
                EXPECT_GE(bestContrastOn(host.item(id)->icon.small, bar), 4.5) << id << " on " << bar.name().toStdString();
                EXPECT_GE(bestContrastOn(host.item(id)->icon.large, bar), 4.5) << id << " on " << bar.name().toStdString();
            }
    }
}

// The rim covers the neighbourhood of what the glyph draws and leaves the glyph on top.
TEST(GlyphImageTest, AHaloRimsWhatTheGlyphDraws) {
    QImage dot(9, 9, QImage::Format_ARGB32_Premultiplied);
    dot.fill(Qt::transparent);
    dot.setPixel(4, 4, qRgba(0, 0, 0, 255));
    const QImage out = GlyphImage{dot, false}.haloed(Qt::white, 2).image;
    struct Case {
        QPoint at;
        QColor colour;
    };
    const Case cases[] = {
        {{4, 4}, QColor(0, 0, 0, 255)},       {{5, 4}, QColor(255, 255, 255, 255)}, {{6, 4}, QColor(255, 255, 255, 255)},
        {{5, 5}, QColor(255, 255, 255, 255)}, {{7, 4}, QColor(0, 0, 0, 0)},         {{6, 6}, QColor(0, 0, 0, 0)},
    };
    for (const auto& c : cases) EXPECT_EQ(out.pixelColor(c.at), c.colour) << c.at.x() << "," << c.at.y();
    EXPECT_EQ((GlyphImage{dot, false}.haloed(Qt::white, 0).image), dot);
}

TEST_F(MenuBarControllerTest, ClicksOpenCloseAndSwitchPanels) {
    auto c = make();
    auto& pop = c->popover();
    host.click("cpu", StatusClick::primary, QPoint(400, 12));
    ASSERT_TRUE(pop.isVisible());
    EXPECT_EQ(pop.shownId(), QStringLiteral("cpu"));
    ASSERT_TRUE(qobject_cast<MenuMetricPanel*>(pop.panel()));
    EXPECT_EQ(qobject_cast<MenuMetricPanel*>(pop.panel())->shownMetric(), MenuMetric::cpu);
    host.click("network", StatusClick::primary, QPoint(300, 12));
    EXPECT_TRUE(pop.isVisible());
    EXPECT_EQ(pop.shownId(), QStringLiteral("network"));
    host.click("network", StatusClick::primary, QPoint(300, 12));
    EXPECT_FALSE(pop.isVisible());
    // A tray repeats the click that closed it at once (a double click's second press): that
    // repeat opens nothing, and the user's next click opens it.
    now += std::chrono::milliseconds(5);
    host.click("network", StatusClick::primary, QPoint(300, 12));
    EXPECT_FALSE(pop.isVisible());
    now += MenuBarPopover::repeatGuard;
    host.click("network", StatusClick::primary, QPoint(300, 12));
    EXPECT_TRUE(pop.isVisible());
    // A press on the item closes the panel before the tray may report its click: that click opens nothing.
    ASSERT_EQ(pop.dismissal(), MenuBarPopover::Dismissal::screenPresses);
    pressAt(pop, pointer, QPoint(302, 10));
    EXPECT_FALSE(pop.isVisible());
    host.click("network", StatusClick::primary, QPoint(300, 12));
    EXPECT_FALSE(pop.isVisible());
    now += std::chrono::milliseconds(400);
    host.click("network", StatusClick::primary, QPoint(300, 12));
    EXPECT_TRUE(pop.isVisible());
    // Another item right after a close opens at once.
    pop.closePanel();
    host.click("memory", StatusClick::primary, QPoint(200, 12));
    EXPECT_EQ(pop.shownId(), QStringLiteral("memory"));
    EXPECT_EQ(qobject_cast<MenuMetricPanel*>(pop.panel())->shownMetric(), MenuMetric::memory);
    pop.closePanel();
    now += std::chrono::seconds(1);
    host.click("combined", StatusClick::primary, QPoint(200, 12));
    EXPECT_TRUE(qobject_cast<MenuBarView*>(pop.panel()));
}

// The tray's menu of an item opens over the panel: the panel goes, so the menu's entries take their clicks.
TEST_F(MenuBarControllerTest, TheTraysMenuOpeningClosesThePanel) {
    auto c = make();
    auto& pop = c->popover();
    host.click("cpu", StatusClick::primary, QPoint(400, 12));
    ASSERT_TRUE(pop.isVisible());
    emit host.menuOpened("memory");
    EXPECT_FALSE(pop.isVisible());
    host.click("cpu", StatusClick::primary, QPoint(400, 12));
    EXPECT_TRUE(pop.isVisible()) << "the menu's close guards no click";
}

// The panel opens a moment after the click: clicks on several items within it open the last one's.
TEST_F(MenuBarControllerTest, ThePanelOfTheItemClickedLastOpensAfterTheDelay) {
    showDelay = std::chrono::milliseconds(1);
    auto c = make();
    auto& pop = c->popover();
    host.click("cpu", StatusClick::primary, QPoint(400, 12));
    host.click("memory", StatusClick::primary, QPoint(200, 12));
    EXPECT_FALSE(pop.isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return pop.isVisible(); }, 5000));
    EXPECT_EQ(pop.shownId(), QStringLiteral("memory"));
    EXPECT_EQ(pop.pos().x(), 200 - pop.width() / 2);
    QCoreApplication::processEvents();
    EXPECT_EQ(pop.shownId(), QStringLiteral("memory"));
}

// Only the close made by a press on the shown item guards that item's next click, for 300 ms, and
// the close by the item's own click its repeat.
TEST(MenuBarPopoverTest, TheReopenGuardStampsOnlyAPressOnTheItem) {
    using namespace std::chrono_literals;
    using Dismissal = MenuBarPopover::Dismissal;
    struct Case {
        const char* name;
        Dismissal dismissal;
        QPoint pointer; // where the pointer is when the panel closes
        std::function<void(MenuBarPopover&, QPoint)> close;
        bool stays; // the panel is still shown afterwards
        bool guarded;
        std::chrono::milliseconds guard = MenuBarPopover::reopenGuard;
    };
    const auto escape = [](MenuBarPopover& p, QPoint) {
        QKeyEvent e(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(&p, &e);
    };
    QPoint pointer(400, 12);
    const auto press = [&](MenuBarPopover& p, QPoint at) { pressAt(p, pointer, at); };
    const auto lose = [](MenuBarPopover& p, QPoint) { deactivate(p); };
    const auto neverGiven = [](MenuBarPopover& p, QPoint) { deactivateUngiven(p); };
    const auto byApp = [](MenuBarPopover& p, QPoint) { p.closePanel(); };
    const auto byItem = [](MenuBarPopover& p, QPoint) { p.closeByItsItem(); };
    const auto handedBackThenPress = [&](MenuBarPopover& p, QPoint at) {
        deactivate(p);
        EXPECT_TRUE(p.isVisible());
        pressAt(p, pointer, at);
    };
    const auto keyThenLose = [](MenuBarPopover& p, QPoint) {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        QCoreApplication::sendEvent(&p, &key);
        deactivate(p);
    };
    const Case cases[] = {
        {"heard: press on the item", Dismissal::screenPresses, {405, 20}, press, false, true},
        {"heard: press on the next item", Dismissal::screenPresses, {422, 12}, press, false, false},
        {"heard: press elsewhere", Dismissal::screenPresses, {900, 500}, press, false, false},
        {"heard: press inside the panel", Dismissal::screenPresses, {400, 100}, press, true, false},
        {"heard: the activation goes with the pointer on the item", Dismissal::screenPresses, {405, 20}, lose, false, true},
        {"heard: the activation goes with the pointer elsewhere", Dismissal::screenPresses, {900, 500}, lose, false, false},
        {"heard: activation never given, so nothing goes", Dismissal::screenPresses, {900, 500}, neverGiven, true, false},
        {"heard: Escape", Dismissal::screenPresses, {400, 12}, escape, false, false},
        {"heard: closed by the app", Dismissal::screenPresses, {400, 12}, byApp, false, false},
        {"heard: the item's own click", Dismissal::screenPresses, {400, 12}, byItem, false, true, MenuBarPopover::repeatGuard},
        // Through Xwayland the window manager hands a focus the panel took straight back: that
        // first loss is none of the user's, a later one (after a key on the panel) is.
        {"covered: the focus handed straight back", Dismissal::coveredPresses, {900, 500}, lose, true, false},
        {"covered: handed back, then a press elsewhere",
         Dismissal::coveredPresses,
         {900, 500},
         handedBackThenPress,
         false,
         false},
        {"covered: the activation goes after a key", Dismissal::coveredPresses, {900, 500}, keyThenLose, false, false},
        {"covered: press on the item", Dismissal::coveredPresses, {405, 20}, press, false, true},
        {"activation: press on the item", Dismissal::deactivation, {405, 20}, lose, false, true},
        {"activation: press elsewhere", Dismissal::deactivation, {900, 500}, lose, false, false},
        {"activation: never given, so nothing goes", Dismissal::deactivation, {900, 500}, neverGiven, true, false},
        {"activation: Escape on the item", Dismissal::deactivation, {400, 12}, escape, false, false},
        {"activation: closed by the app", Dismissal::deactivation, {400, 12}, byApp, false, false},
        {"activation: the item's own click",
         Dismissal::deactivation,
         {400, 12},
         byItem,
         false,
         true,
         MenuBarPopover::repeatGuard},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto now = std::chrono::steady_clock::time_point(10s);
        pointer = QPoint(400, 12);
        MenuBarPopover pop([&] { return now; }, [&] { return pointer; }, c.dismissal);
        pop.showPanel("cpu", new QWidget, QPoint(400, 12));
        ASSERT_TRUE(pop.isVisible());
        pointer = c.pointer;
        c.close(pop, c.pointer);
        EXPECT_EQ(pop.isVisible(), c.stays);
        if (c.stays) continue;
        EXPECT_EQ(pop.closedJustNowFor("cpu"), c.guarded);
        EXPECT_FALSE(pop.closedJustNowFor("memory"));
        now += c.guard - 1ms;
        EXPECT_EQ(pop.closedJustNowFor("cpu"), c.guarded);
        now += 1ms;
        EXPECT_FALSE(pop.closedJustNowFor("cpu"));
    }
}

// A press on the clicked item's cell is on it, wherever in the cell either falls; a press on the
// next cell's middle (along a bar or down a vertical one) is not.
TEST(MenuBarPopoverTest, APressIsOnTheItemWithinItsCellAndNotOnTheNext) {
    constexpr int pitch = MenuBarPopover::cellPitch; // 22: square cells side by side
    struct Case {
        const char* name;
        QPoint click, press;
        bool onItem;
    };
    const Case cases[] = {
        {"the same point", {411, 15}, {411, 15}, true},
        {"from the cell's left edge to its right edge", {400, 15}, {400 + pitch - 1, 15}, true},
        {"from the cell's right edge to its left edge", {421, 15}, {400, 15}, true},
        {"from corner to corner", {400, 4}, {421, 25}, true},
        {"the middle of the next cell", {411, 15}, {411 + pitch, 15}, false},
        {"the middle of the cell before", {411, 15}, {411 - pitch, 15}, false},
        {"the next cell down a vertical bar", {15, 411}, {15, 411 + pitch}, false},
        {"the next cell of a wider bar", {415, 15}, {445, 15}, false},
        {"below the bar", {411, 15}, {411, 60}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(MenuBarPopover::onItem(c.press, c.click), c.onItem) << c.name;
}

// How late a key is handled against the quickest handling seen: a key typed while the app stood
// still is late by the stall, whatever the two clocks read, across the input clock's wrap.
TEST(InputLagTest, AKeyHandledAfterAStallIsStale) {
    using namespace std::chrono_literals;
    using Clock = InputLag::Clock;
    const Clock::time_point t0(1000s);
    struct Note {
        std::uint32_t stamp;
        Clock::duration handled; // after t0
    };
    struct Case {
        const char* name;
        std::vector<Note> notes;
        std::uint32_t stamp;
        Clock::duration handled;
        bool stale;
    };
    const Case cases[] = {
        {"nothing noted yet", {}, 5000, 10s, false},
        {"handled at once", {{5000, 0ms}}, 5300, 302ms, false},
        {"handled within the bound", {{5000, 0ms}}, 5300, 700ms, false},
        {"handled after a ten-second stall", {{5000, 0ms}}, 5300, 10300ms, true},
        {"the quickest noting counts", {{5000, 600ms}, {5600, 610ms}}, 5700, 1200ms, true},
        {"across the clock's wrap", {{0xFFFFFF00u, 0ms}}, 0x10u, 300ms, false},
        {"a stall across the wrap", {{0xFFFFFF00u, 0ms}}, 0x10u, 2s, true},
    };
    for (const auto& c : cases) {
        InputLag lag;
        for (const auto& n : c.notes) lag.note(n.stamp, t0 + n.handled);
        EXPECT_EQ(lag.isStale(c.stamp, t0 + c.handled), c.stale) << c.name;
    }
}

// A panel with a button: shown, the panel itself has the focus (no button does); a key for the
// button acts when it is handled at once and not when it waited while the app stood still, and
// Escape closes the panel either way.
TEST(MenuBarPopoverTest, KeysThatWaitedWhileTheAppStoodStillReachNoButton) {
    using namespace std::chrono_literals;
    auto now = std::chrono::steady_clock::time_point(100s);
    MenuBarPopover pop([&] { return now; }, [] { return QPoint(0, 0); });
    auto* panel = new QWidget;
    auto* layout = new QVBoxLayout(panel);
    auto* button = new QPushButton(QStringLiteral("open"));
    layout->addWidget(button);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    pop.showPanel("cpu", panel, QPoint(400, 12));
    ASSERT_TRUE(QTest::qWaitForWindowActive(&pop));
    EXPECT_EQ(QApplication::focusWidget(), &pop) << "no button has the focus when the panel shows";

    const auto type = [&](QWidget* to, Qt::Key key, quint32 stamp) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier), release(QEvent::KeyRelease, key, Qt::NoModifier);
        press.setTimestamp(stamp);
        release.setTimestamp(stamp + 20);
        QCoreApplication::sendEvent(to, &press);
        QCoreApplication::sendEvent(to, &release);
    };
    // The input clock read 5000 as the panel showed, at `now`.
    pop.inputClockRead(5000);
    struct Case {
        const char* name;
        quint32 stamp;              // of the press
        std::chrono::seconds stall; // how long the app stood still before handling it
        int clicks;
    };
    const Case cases[] = {
        {"typed and handled at once", 6000, 0s, 1},
        {"typed during a ten-second stall", 7000, 10s, 0},
        {"typed after it", 18000, 0s, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clicks = 0;
        now = std::chrono::steady_clock::time_point(100s) + std::chrono::milliseconds(c.stamp - 5000) + c.stall;
        type(button, Qt::Key_Space, c.stamp);
        EXPECT_EQ(clicks, c.clicks);
    }
    now += 10s;
    type(button, Qt::Key_Escape, 18100);
    EXPECT_FALSE(pop.isVisible()) << "Escape typed during a stall closes the panel all the same";
}

TEST(MenuBarPopoverTest, AHostedPanelWithoutASizeTakesTheFallback) {
    EXPECT_EQ(MenuBarPopover::fittingSize({0, 0}), QSize(280, 360));
    EXPECT_EQ(MenuBarPopover::fittingSize({320, -1}), QSize(320, 360));
    EXPECT_EQ(MenuBarPopover::fittingSize({300, 500}), QSize(300, 500));
}

// Tray clicks on one and two screens, with bars on each edge, at the app's scales 1 and 2 and a
// compositor's scale of 1.5, with host points in the X server's pixels and in device pixels.
namespace trayanchor {

using Screens = std::vector<ScreenArea>;

ScreenArea plain(QRect g) { return {g, g, {}}; }
ScreenArea withArea(QRect g, QRect available) { return {g, available, {}}; }
// A screen the app scales by `ratio` (the toolkit keeps its top-left corner where the X server has it).
ScreenArea scaled(QRect native, qreal ratio) {
    const QRect g(native.topLeft(), QSize(qRound(native.width() / ratio), qRound(native.height() / ratio)));
    return {g, g, native};
}

struct Desk {
    const char* name;
    Screens screens;
};

const Desk top{"a top bar", {withArea({0, 0, 1440, 900}, {0, 28, 1440, 872})}};
const Desk bottom{"a bottom bar", {withArea({0, 0, 1440, 900}, {0, 0, 1440, 856})}};
const Desk left{"a left bar", {withArea({0, 0, 1440, 900}, {44, 0, 1396, 900})}};
const Desk right{"a right bar", {withArea({0, 0, 1440, 900}, {0, 0, 1396, 900})}};
// An X server of a compositor knows nothing of its bars.
const Desk twoUnknown{"two screens, no bar stated", {plain({0, 0, 1440, 900}), plain({1440, 0, 1440, 900})}};
const Desk twoAtTwo{"two screens at the app's scale 2", {scaled({0, 0, 1440, 900}, 2), scaled({1440, 0, 1440, 900}, 2)}};
// Plasma at 1.5: its X server counts the compositor's logical pixels, its tray sends device pixels.
const Desk plasmaBottom{"Plasma, a bottom panel", {withArea({0, 0, 2160, 1350}, {0, 0, 2160, 1306})}};
const Desk plasmaLeftTwo{"Plasma, a left panel on the first of two screens",
                         {withArea({0, 0, 2160, 1350}, {44, 0, 2116, 1350}), plain({2160, 0, 2160, 1350})}};
// Plasma at 1.5 whose X server counts logical pixels on two screens: the toolkit states no bar, the
// window manager's work area (one rectangle across both) tells the left panel on the first.
const Desk plasmaLeftWorkArea{
    "Plasma, a left panel known from the work area",
    ScreenAreas::withWorkArea({plain({0, 0, 1440, 900}), plain({1440, 0, 1440, 900})}, {44, 0, 2836, 900})};

TEST(TrayAnchor, FindsTheScreenAndBarOfTheClickInTheUnitsTheHostSends) {
    struct Case {
        const char* name;
        const Desk& setup;
        std::optional<QPoint> reported, pointer;
        qreal deviceScale;
        TrayClick expected;
    };
    const Case cases[] = {
        {"a screen point in the top bar", top, QPoint(1372, 14), {}, 0, {{1372, 14}, 0, {0, 0, 1440, 28}, BarEdge::top}},
        {"a screen point in a bottom bar",
         bottom,
         QPoint(1300, 878),
         {},
         0,
         {{1300, 878}, 0, {0, 856, 1440, 44}, BarEdge::bottom}},
        {"a screen point in a left bar", left, QPoint(22, 880), {}, 0, {{22, 880}, 0, {0, 0, 44, 900}, BarEdge::left}},
        {"a screen point in a right bar", right, QPoint(1418, 450), {}, 0, {{1418, 450}, 0, {1396, 0, 44, 900}, BarEdge::right}},
        {"a screen point off any bar", top, QPoint(700, 500), {}, 0, {{700, 500}, 0, {}, BarEdge::none}},
        {"a point on the second screen, its bar taken",
         twoUnknown,
         QPoint(2600, 12),
         {},
         0,
         {{2600, 12}, 1, {1440, 0, 1440, 28}, BarEdge::top}},
        {"the X server's pixels at the app's scale 2, second screen",
         twoAtTwo,
         QPoint(2800, 14),
         {},
         0,
         {{2120, 7}, 1, {1440, 0, 720, 14}, BarEdge::top}},
        {"the X server's pixels at the app's scale 2, first screen",
         twoAtTwo,
         QPoint(1380, 14),
         {},
         0,
         {{690, 7}, 0, {0, 0, 720, 14}, BarEdge::top}},
        {"device pixels at 1.5 past the X screen",
         plasmaBottom,
         QPoint(2835, 1992),
         {},
         0,
         {{1890, 1328}, 0, {0, 1306, 2160, 44}, BarEdge::bottom}},
        {"device pixels at the far end of a left panel, no scale told",
         plasmaLeftTwo,
         QPoint(33, 1950),
         {},
         0,
         {{22, 1300}, 0, {0, 0, 44, 1350}, BarEdge::left}},
        {"device pixels at 2, no scale told",
         plasmaLeftTwo,
         QPoint(44, 2600),
         {},
         0,
         {{22, 1300}, 0, {0, 0, 44, 1350}, BarEdge::left}},
        {"device pixels at the desktop's scale, nearer the panel's start",
         plasmaLeftTwo,
         QPoint(33, 1500),
         {},
         1.5,
         {{22, 1000}, 0, {0, 0, 44, 1350}, BarEdge::left}},
        {"device pixels at the desktop's scale, a left panel",
         plasmaLeftTwo,
         QPoint(33, 1950),
         {},
         1.5,
         {{22, 1300}, 0, {0, 0, 44, 1350}, BarEdge::left}},
        {"device pixels on the second screen, its panel taken like the first's",
         plasmaLeftTwo,
         QPoint(3273, 1950),
         {},
         1.5,
         {{2182, 1300}, 1, {2160, 0, 44, 1350}, BarEdge::left}},
        {"device pixels at the desktop's scale, a left panel known from the work area",
         plasmaLeftWorkArea,
         QPoint(45, 1035),
         {},
         1.5,
         {{30, 690}, 0, {0, 0, 44, 900}, BarEdge::left}},
        // Untold, the smallest scale that puts the point on the bar is taken: along a side bar that
        // misreads it (here by 138 pixels), but the screen and the bar hold.
        {"device pixels, no scale told, a left panel known from the work area",
         plasmaLeftWorkArea,
         QPoint(45, 1035),
         {},
         0,
         {{36, 828}, 0, {0, 0, 44, 900}, BarEdge::left}},
        // Icon-relative points, or none: the end of the primary screen's bar.
        {"icon-relative, top bar", top, QPoint(10, 14), {}, 0, {{1439, 14}, 0, {0, 0, 1440, 28}, BarEdge::top}},
        {"icon-relative, bottom bar", bottom, QPoint(10, 14), {}, 0, {{1439, 878}, 0, {0, 856, 1440, 44}, BarEdge::bottom}},
        {"icon-relative, left bar: its lower end", left, QPoint(10, 14), {}, 0, {{22, 899}, 0, {0, 0, 44, 900}, BarEdge::left}},
        {"icon-relative, right bar", right, QPoint(10, 14), {}, 0, {{1418, 899}, 0, {1396, 0, 44, 900}, BarEdge::right}},
        {"icon-relative, no bar stated", twoUnknown, QPoint(10, 14), {}, 0, {{1439, 14}, 0, {0, 0, 1440, 28}, BarEdge::top}},
        {"no point, no bar stated, at the app's scale 2", twoAtTwo, {}, {}, 0, {{719, 7}, 0, {0, 0, 720, 14}, BarEdge::top}},
        {"off every screen at every scale", top, QPoint(-5, 30000), {}, 0, {{1439, 14}, 0, {0, 0, 1440, 28}, BarEdge::top}},
        // Where the pointer's position holds, it decides.
        {"the pointer confirms a point in the corner cell",
         top,
         QPoint(20, 12),
         QPoint(22, 10),
         0,
         {{20, 12}, 0, {0, 0, 1440, 28}, BarEdge::top}},
        {"the pointer on the second screen over an icon-relative point",
         twoUnknown,
         QPoint(10, 14),
         QPoint(2000, 10),
         0,
         {{2000, 10}, 1, {1440, 0, 1440, 28}, BarEdge::top}},
        {"the pointer contradicts a far point",
         top,
         QPoint(700, 14),
         QPoint(1372, 12),
         0,
         {{1372, 12}, 0, {0, 0, 1440, 28}, BarEdge::top}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.setup.name) + ": " + c.name);
        const TrayClick got = TrayAnchor::of({c.reported, c.pointer, c.setup.screens, c.deviceScale});
        EXPECT_EQ(got.at, c.expected.at);
        EXPECT_EQ(got.screen, c.expected.screen);
        EXPECT_EQ(got.bar, c.expected.bar);
        EXPECT_EQ(got.edge, c.expected.edge);
    }
}

// The panel opens against the bar its click came on, next to the click, within its screen and off
// every bar of it.
TEST(TrayAnchor, ThePanelTouchesItsBarNextToTheClickOnItsScreen) {
    struct Case {
        const Desk& setup;
        QPoint click;
        QPoint expected;
    };
    const QSize size(300, 400);
    const Case cases[] = {
        {top, {1372, 14}, {1140, 28}},
        {bottom, {1300, 878}, {1140, 456}},
        {left, {22, 880}, {44, 500}},
        {right, {1418, 450}, {1096, 250}},
        {top, {700, 300}, {550, 314}}, // on no bar: below the click
        {top, {700, 800}, {550, 386}}, // no room below: above it
        {twoUnknown, {2600, 12}, {2450, 28}},
        {twoAtTwo, {2120, 7}, {1860, 14}},
        {plasmaBottom, {1890, 1328}, {1740, 906}},
        {plasmaLeftTwo, {2182, 1300}, {2204, 950}},
        {plasmaLeftWorkArea, {30, 690}, {44, 490}},
        {plasmaLeftWorkArea, {36, 828}, {44, 500}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.setup.name) + " at " + std::to_string(c.click.x()) + "," + std::to_string(c.click.y()));
        const TrayClick click = TrayAnchor::at(c.click, c.setup.screens);
        const QPoint got = TrayAnchor::placement(size, click, c.setup.screens);
        EXPECT_EQ(got, c.expected);
        const QRect panel(got, size);
        const auto& screen = c.setup.screens[static_cast<std::size_t>(click.screen)];
        EXPECT_TRUE(screen.geometry.contains(panel));
        for (const QRect& bar : TrayAnchor::bars(c.setup.screens, static_cast<std::size_t>(click.screen)))
            EXPECT_FALSE(bar.intersects(panel));
        if (click.edge != BarEdge::none) {
            EXPECT_TRUE(panel.adjusted(-1, -1, 1, 1).intersects(click.bar)) << "not against its bar";
        }
    }
}

// A press anywhere closes the panel but on it and on every bar of every screen, whose items keep
// their clicks.
TEST(TrayAnchor, APressClosesThePanelAnywhereButOnItAndOnEveryBar) {
    struct Case {
        const Desk& setup;
        QRect panel;
        std::vector<QPoint> heard, passed;
    };
    const Case cases[] = {
        {top, {1140, 28, 300, 400}, {{300, 600}, {1139, 100}, {0, 28}}, {{300, 14}, {1372, 27}, {1200, 100}}},
        {bottom, {1140, 456, 300, 400}, {{300, 14}, {300, 855}}, {{300, 856}, {1300, 878}, {1200, 500}}},
        {left, {44, 500, 300, 400}, {{44, 10}, {400, 100}}, {{10, 10}, {43, 890}, {100, 600}}},
        {right, {1096, 250, 300, 400}, {{1395, 10}, {100, 100}}, {{1396, 10}, {1420, 890}, {1100, 300}}},
        {twoUnknown,
         {2450, 28, 300, 400},
         {{100, 500}, {2000, 500}, {1439, 28}, {1440, 28}},
         {{100, 10}, {2600, 12}, {2500, 100}}},
        {twoAtTwo, {1860, 14, 300, 400}, {{100, 14}, {1500, 200}}, {{100, 5}, {1500, 13}, {1900, 100}}},
        {plasmaLeftTwo, {2204, 950, 300, 400}, {{44, 10}, {2204, 10}, {3000, 100}}, {{10, 10}, {2170, 10}, {2300, 1000}}},
        {plasmaLeftWorkArea,
         {44, 490, 300, 400},
         {{44, 10}, {44, 489}, {1000, 500}, {1484, 10}},
         {{10, 10}, {43, 890}, {22, 14}, {100, 600}, {1450, 10}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setup.name);
        const QRegion reach = TrayAnchor::pressReach(c.setup.screens, c.panel);
        for (const QPoint p : c.heard) EXPECT_TRUE(reach.contains(p)) << p.x() << "," << p.y();
        for (const QPoint p : c.passed) EXPECT_FALSE(reach.contains(p)) << p.x() << "," << p.y();
    }
}

// The panel's colour is read around the click, else on the bar the primary screen states, along
// whichever edge; never on a bar only taken to be there.
TEST(TrayAnchor, ThePanelsColourIsReadOnABarOnAnyEdge) {
    struct Case {
        const Desk& setup;
        std::optional<QPoint> at;
        std::optional<QRect> expected;
    };
    const Case cases[] = {
        {top, {}, QRect(0, 0, 1440, 28)},
        {bottom, {}, QRect(0, 856, 1440, 44)},
        {left, {}, QRect(0, 0, 44, 900)},
        {right, {}, QRect(1396, 0, 44, 900)},
        {plasmaLeftWorkArea, {}, QRect(0, 0, 44, 900)},
        {twoUnknown, {}, std::nullopt},
        {top, QPoint(1372, 14), QRect(1356, 0, 32, 30)},
        {twoUnknown, QPoint(2600, 12), QRect(2584, 0, 32, 28)},
        {twoUnknown, QPoint(-50, -50), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.setup.name) + (c.at ? " at a click" : ""));
        EXPECT_EQ(MenuBarController::panelSample(c.setup.screens, c.at), c.expected);
    }
}

} // namespace trayanchor

} // namespace
} // namespace ovra
