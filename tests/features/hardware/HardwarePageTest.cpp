/*
 * Drives the whole hardware page widget, over fake sources or a made-up /proc and /sys tree, and
 * checks what a user would see: cards and their order, hero text, specification grid, serial copy,
 * screenshots and redraw cost. The builders supply a complete laptop and a set of memory figures,
 * which a test may alter before handing them to the page. Showing the page starts its background
 * loads, so tests wait for the view model to settle before reading widgets. A monitor, where one
 * is used, is declared before the page and outlives it. Language is process-wide state, so a test
 * that changes it sets it back.
 */
#include "HardwareFixture.h"
#include "HardwareShots.h"
#include "design/controls/OIconTile.h"
#include "design/locale/OLang.h"
#include "design/locale/OLocale.h"
#include "design/paint/OShadowEffect.h"
#include "design/tokens/OColor.h"
#include "features/hardware/HardwarePage.h"
#include "infrastructure/monitoring/LiveMonitor.h"
#include "testkit/SnapshotSources.h"
#include "testkit/TempDir.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>

#include <gtest/gtest.h>

using namespace ovra;
using namespace ovra::test;
using namespace std::chrono_literals;
using C = TempReading::Category;

namespace {

// Hands the monitor whatever the test has put in snapshot. sample() returns a copy, so a change to
// the member reaches the page with the next sample and not before.
class FakeMetricsSource : public SnapshotSources {
public:
    SystemSnapshot snapshot;
    SystemSnapshot sample() override { return snapshot; }
};

// Returns the concrete type rather than the base, so that a test can keep the pointer and change
// snapshot while the monitor holds the same object. The figures are binary sizes: 32LL << 30 is 32
// GiB and 1LL << 29 is 512 MiB of swap in use. The LL suffix matters, since 32 << 30 does not fit
// in an int.
std::shared_ptr<FakeMetricsSource> memoryFigures() {
    auto m = std::make_shared<FakeMetricsSource>();
    auto& s = m->snapshot;
    s.memoryTotal = 32LL << 30;
    s.memoryUsed = 19LL << 30;
    s.memoryApp = 12LL << 30;
    s.memoryWired = 3LL << 30;
    s.memoryCompressed = 1LL << 30;
    s.memoryCached = 6LL << 30;
    s.swapTotal = 8LL << 30;
    s.swapUsed = 1LL << 29;
    s.memoryPressure = 1;
    // A fraction of one, not a percentage: 0.23 stands for 23 %.
    s.gpuUsage = 0.23;
    return m;
}

// A laptop with every reading the page can show.
std::shared_ptr<FakeHardwareSources> laptop(bool withBattery) {
    // withBattery stands for more than the battery: without it the serial number is empty, the
    // drive has no SMART figures and the fan list is empty too. Tests that need the serial cell
    // therefore have to ask for the battery variant.
    auto s = std::make_shared<FakeHardwareSources>();
    // The public fields of the fake are filled here, before a page holds the sources and its
    // background load can read them.
    s->facts.profile = HardwareProfile{.marketingName = "ThinkPad X1 Carbon Gen 11",
                                       .chip = "13th Gen Intel(R) Core(TM) i7-1365U",
                                       .modelIdentifier = "21HMCTO1WW",
                                       .serialNumber = withBattery ? "PF4XK2QZ" : "",
                                       .memoryDescription = "32 GB",
                                       .coreDescription = "12 核",
                                       .performanceCores = 2,
                                       .efficiencyCores = 8,
                                       .totalCores = 12,
                                       .operatingSystem = "Debian GNU/Linux 12 (bookworm)"};
    // Capacities are bytes in decimal units, the total first and then the free space: the system
    // drive has 412 GB free out of 1 TB. The second volume is an external drive with no answer
    // about the optional flag, so both kinds of row get built.
    s->facts.storage = {{"/",
                         "Debian",
                         "SAMSUNG MZVL21T0HCLR-00BL7",
                         {1'000'000'000'000, 412'000'000'000, 412'000'000'000},
                         DriveHealth::normal,
                         true,
                         true},
                        {"/media/usb",
                         "BACKUP",
                         "SanDisk Extreme",
                         {500'000'000'000, 120'000'000'000, 120'000'000'000},
                         DriveHealth::external,
                         std::nullopt,
                         false}};
    NVMeSMART smart;
    smart.percentUsed = 6;
    smart.temperature = 43;
    smart.powerOnHours = 3120;
    smart.terabytesWritten = 18.4;
    // Without this the smart field stays empty, which is how the page meets a drive whose wear
    // figures are not available.
    if (withBattery) s->facts.smart = smart;
    // Present but blank details: the grid gets no model number cell, and the specification test
    // counts on that.
    s->facts.details = HardwareDetails{};
    s->screens = {DisplayInfo{.id = 1,
                              .name = "eDP-1",
                              .pixelWidth = 2880,
                              .pixelHeight = 1800,
                              .pointWidth = 1440,
                              .pointHeight = 900,
                              .refreshHz = 60,
                              .scale = 2,
                              .isBuiltin = true,
                              .diagonalInches = 14.0}};
    // 26 h 12 min before now, so the uptime reads one day and two hours however long ago the suite
    // was built. The spare 12 minutes keep a slow run from reaching another hour.
    s->boot = WallClock::now() - 26h - 12min;

    // The readings are assembled in a local and handed over in one piece, because the fake guards
    // its own copy with a mutex and background reads must not see it half filled.
    HardwareReadings r;
    if (withBattery) {
        BatteryHealth b;
        b.healthPercent = 91;
        b.cycleCount = 212;
        b.designCapacity = 3392;
        b.fullChargeCapacity = 3087;
        b.currentChargePercent = 74;
        b.temperature = 31.6;
        b.powerWatts = -9.8;
        r.detail.battery = b;
    }
    r.detail.gpu = GPUInfo{.name = "Intel Iris Xe Graphics"};
    // Three categories are mixed here, processor, drive and others, so the sensor card has
    // something to group. The composite value has a decimal part to exercise rounding.
    r.detail.temperatures = {{"Package id 0", "Package id 0", 58, C::cpu},
                             {"Core 0", "Core 0", 55, C::cpu},
                             {"Core 4", "Core 4", 61, C::cpu},
                             {"Composite", "Composite", 43.9, C::ssd},
                             {"acpitz", "acpitz", 47, C::ambient},
                             {"iwlwifi_1", "iwlwifi_1", 44, C::other}};
    r.detail.fans = withBattery
                        ? std::vector<FanInfo>{FanInfo{.id = 0, .rpm = 2450, .target = 2600, .minimum = 1500, .maximum = 5200}}
                        : std::vector<FanInfo>{};
    using K = NetworkInterfaceInfo::Kind;
    // The IPv6 entry is a link-local address with its zone, the interface name after the percent
    // sign. It makes a long value for the network card to lay out.
    r.detail.interfaces = {NetworkInterfaceInfo{.id = "wlp0s20f3",
                                                .displayName = "Wi-Fi",
                                                .type = K::wifi,
                                                .isActive = true,
                                                .ipv4 = "192.168.1.37",
                                                .ipv6 = "fe80::9a2c:4ff:fe11:23ab%wlp0s20f3",
                                                .macAddress = "9c:2c:04:11:23:ab"}};
    r.detail.wifi = WiFiInfo{.ssid = "Studio 5G", .rssi = -54, .channel = 44, .txRate = 866.7};
    // Megahertz, the performance cores first: 3412 is what the grid shows as 3.41 GHz.
    r.frequencies = CpuFrequencyPair{3412.0, 2018.0};
    r.thermal = ThermalLevel::fair;
    s->setReadings(r);
    return s;
}

// Titles in the order the page shows its cards, so one list comparison checks presence, absence
// and order together.
QStringList titles(const HardwarePage& page) {
    QStringList out;
    for (auto* c : page.shownCards()) out << c->title();
    return out;
}

} // namespace

// Covers both ends: a laptop that fills eight cards, and bare sources that still keep memory,
// storage, cooling and GPU. It then adds a battery to the running page, to show that a card can
// appear after the first load and takes its place at the front.
TEST(HardwarePage, ShowsCardsInOrderAndHidesThoseWithoutData) {
    LiveMonitor engine(memoryFigures());
    {
        // The inner scope destroys this page before the second one is built on the same monitor.
        HardwarePage page(laptop(true), &engine);
        page.resize(1100, 900);
        page.show();
        ASSERT_TRUE(settled(page.viewModel()));
        EXPECT_EQ(titles(page), (QStringList{u8("电池健康"), u8("内存"), u8("存储健康"), u8("散热"), u8("GPU"), u8("网络"),
                                             u8("显示器"), u8("传感器")}));
        EXPECT_EQ(page.heroName(), u8("ThinkPad X1 Carbon Gen 11"));
        EXPECT_EQ(page.heroSubtitle(), u8("13th Gen Intel(R) Core(TM) i7-1365U · 32 GB"));
        EXPECT_EQ(page.heroIcon(), "cpu");
    }
    // No battery and empty interface, display and sensor lists: four cards, the memory card first.
    auto bare = std::make_shared<FakeHardwareSources>();
    // A profile with a name and nothing else. The details, readings, displays and boot time all
    // stay at their defaults.
    bare->facts.profile = HardwareProfile{.marketingName = "PC"};
    HardwarePage page(bare, &engine);
    page.show();
    ASSERT_TRUE(settled(page.viewModel()));
    EXPECT_EQ(titles(page), (QStringList{u8("内存"), u8("存储健康"), u8("散热"), u8("GPU")}));
    HardwareReadings onlyBattery;
    onlyBattery.detail.battery = BatteryHealth{.healthPercent = 90, .designCapacity = 1};
    // Replaces the whole set of readings, so the battery is the one thing that differs from the
    // bare machine. The page learns of it through the refresh that follows.
    bare->setReadings(onlyBattery);
    page.viewModel().refresh();
    // The refresh reads in the background. The titles are valid once the view model is no longer
    // busy.
    ASSERT_TRUE(settleUntil([&] { return !page.viewModel().busy(); }));
    EXPECT_EQ(titles(page).size(), 5);
    EXPECT_EQ(titles(page).first(), u8("电池健康"));
}

// The page is built but never shown, so no load has begun and the placeholders can be checked
// without waiting. The grid must have no direct children at all, not merely hidden ones.
TEST(HardwarePage, BeforeTheProfileArrivesTheHeroIsGenericAndTheGridEmpty) {
    auto sources = std::make_shared<FakeHardwareSources>();
    HardwarePage page(sources, nullptr);
    EXPECT_EQ(page.heroName(), u8("—"));
    EXPECT_EQ(page.heroSubtitle(), u8("—"));
    EXPECT_EQ(page.heroIcon(), "cpu");
    EXPECT_TRUE(page.factGrid()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).isEmpty());
}

// The page holds a lease on the monitor from show to hide: the count goes 0, 1, 0, 1, 0. A lease
// kept after hide would leave the monitor working for a page nobody sees, and a second one taken
// on show would make the count 2.
TEST(HardwarePage, HoldsTheEngineWhileShownAndRestartsWhenShownAgain) {
    LiveMonitor engine(memoryFigures());
    HardwarePage page(laptop(false), &engine);
    EXPECT_EQ(engine.leaseCount(), 0);
    page.show();
    EXPECT_EQ(engine.leaseCount(), 1);
    EXPECT_TRUE(page.viewModel().running());
    ASSERT_TRUE(settled(page.viewModel()));
    page.hide();
    EXPECT_EQ(engine.leaseCount(), 0);
    EXPECT_FALSE(page.viewModel().running());
    page.show();
    EXPECT_EQ(engine.leaseCount(), 1);
    // Being shown again loads the static facts a second time, so the wait is for a count of 2.
    // Testing only for an idle model could pass on the results of the first showing.
    ASSERT_TRUE(settleUntil([&] { return page.viewModel().staticLoads() == 2 && !page.viewModel().busy(); }));
    page.hide();
    EXPECT_EQ(engine.leaseCount(), 0);
}

// Runs without a monitor: the grid and the copy button live on the sources' facts and readings
// alone.
TEST(HardwarePage, SpecificationGridAndSerialCopy) {
    HardwarePage page(laptop(true), nullptr);
    page.resize(1100, 900);
    page.show();
    ASSERT_TRUE(settled(page.viewModel()));
    QStringList ids;
    // Direct children are the cells themselves, while a deeper search would add the labels inside
    // them. isVisible() also needs the page to be on screen, which is why it was shown first.
    for (auto* cell : page.factGrid()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (cell->isVisible()) ids << cell->objectName();
    EXPECT_EQ(ids, (QStringList{"fact.chip", "fact.cores", "fact.memory", "fact.os", "fact.model", "fact.serial", "fact.freqp",
                                "fact.freqe", "fact.uptime", "fact.boot"}));
    // The fixture booted 26 h 12 min ago. From one day up the text has days and hours, so the 12
    // minutes do not appear.
    auto* uptime = page.factGrid()->findChild<QWidget*>("fact.uptime");
    EXPECT_TRUE(shownTexts({uptime}).contains(u8("1 天 2 小时")));
    EXPECT_TRUE(shownTexts({page.factGrid()}).contains(u8("3.41 GHz")));
    auto* boot = page.factGrid()->findChild<QWidget*>("fact.boot");
    ASSERT_NE(boot, nullptr);
    // The boot moment depends on the clock and the time zone, so the check is just for the colon
    // of a time of day.
    EXPECT_TRUE(shownTexts({boot}).last().contains(u8(":"))) << shownTexts({boot}).join("|").toStdString();

    auto* copy = page.findChild<QAbstractButton*>("copySerial");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->toolTip(), u8("点击复制序列号"));
    // click() runs the handler before it returns, so the clipboard and the copied flag can be read
    // at once. The new look of the button comes later, after the event loop has turned.
    copy->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), u8("PF4XK2QZ"));
    EXPECT_TRUE(page.copied());
    QApplication::processEvents();
    const auto buttons = page.findChildren<QAbstractButton*>("copySerial");
    ASSERT_FALSE(buttons.isEmpty());
    auto* confirmed = buttons.last(); // the cell is rebuilt; the old one goes at the next turn
    EXPECT_EQ(colorOf({confirmed}, u8("已复制")), OColor::success);
}

// Takes the pictures for both machine variants. The laptop with a battery gets a taller canvas,
// 1480 instead of 1240, for its additional cards.
TEST(HardwarePage, ScreenshotsWithAndWithoutBattery) {
    for (bool withBattery : {true, false}) {
        SCOPED_TRACE(withBattery);
        LiveMonitor engine(memoryFigures());
        // Allocated by hand because the screenshot helper moves the page into its own host and
        // then back to its old parent. That parent is null here, so the test deletes the page
        // itself.
        auto* page = new HardwarePage(laptop(withBattery), &engine);
        page->show();
        ASSERT_TRUE(settled(page->viewModel()));
        // One explicit tick and a wait for its snapshot, so that the memory figures are there
        // before the pictures are taken.
        engine.tick();
        ASSERT_TRUE(settleUntil([&] { return engine.snapshot().has_value(); }));
        QApplication::processEvents();
        const auto paths =
            shootLightAndDark(page, {1120, withBattery ? 1480 : 1240}, withBattery ? "hardware-battery" : "hardware-no-battery");
        // The helper lists a path when its image was saved, so 2 means that both the light and the
        // dark picture were written.
        EXPECT_EQ(paths.size(), 2);
        delete page;
    }
}

TEST(HardwarePage, RendersAFixtureMachineThroughTheLiveServices) {
    // The real services over a fixed /proc and /sys: whatever the machine lacks (battery, fans,
    // NVMe health, adapters) shows as absent, never as an error or a made-up value.
    TempDir root;
    // Two processor entries with the same model name, matching the online range 0-1 below. The
    // name must come out once, as the chip.
    root.write("proc/cpuinfo", "processor\t: 0\nmodel name\t: AMD EPYC 7B13 64-Core Processor\n\n"
                               "processor\t: 1\nmodel name\t: AMD EPYC 7B13 64-Core Processor\n\n");
    // 25165824 kB divided by 1048576 is exactly 24, the source of the 24 GB in the subtitle. The
    // monitor is fed by the fake figures instead, so its 32 GiB total has no bearing on that text.
    root.write("proc/meminfo", "MemTotal:       25165824 kB\nMemFree:        12000000 kB\nMemAvailable:   18000000 kB\n");
    root.write("proc/uptime", "93784.00 180000.00\n");
    root.write("sys/devices/system/cpu/online", "0-1\n");
    // The same root goes to the profile service and to the live sources. Both need it, or part of
    // the data would come from the machine running the test.
    auto sources = std::make_shared<LiveHardwareSources>(std::make_shared<HardwareProfileService>(root.path()), root.path());
    LiveMonitor engine(memoryFigures());
    auto* page = new HardwarePage(sources, &engine);
    page->show();
    ASSERT_TRUE(settled(page->viewModel()));
    const auto& vm = page->viewModel();
    ASSERT_TRUE(vm.profile());
    EXPECT_EQ(vm.profile()->chip, "AMD EPYC 7B13 64-Core Processor");
    // The tree names no machine model, and the hero falls back to this generic name.
    EXPECT_EQ(page->heroName().toStdString(), "PC");
    EXPECT_EQ(page->heroSubtitle().toStdString(), "AMD EPYC 7B13 64-Core Processor · 24 GB");
    EXPECT_FALSE(vm.battery());
    EXPECT_TRUE(vm.temps().empty());
    EXPECT_TRUE(vm.interfaces().empty());
    // The screens are the application's own, not the machine tree's.
    EXPECT_EQ(titles(*page).join(u8("|")).toStdString(),
              QStringList({u8("内存"), u8("存储健康"), u8("散热"), u8("GPU")}).join(u8("|")).toStdString() +
                  (vm.displays().empty() ? "" : "|显示器"));
    EXPECT_EQ(shootLightAndDark(page, {1120, 1300}, "hardware-fixture-machine").size(), 2);
    delete page;
}

namespace {

// Texts of the page that a user cannot read whole: a wrapped label lower than its lines need,
// or a one-line text narrower than it is with no tooltip that gives it whole.
QStringList cutTexts(QWidget& page) {
    // Both kinds of label are searched, and an empty result means that everything can be read.
    // isVisibleTo() asks whether a label would show along with the page, so parts hidden on
    // purpose do not count.
    QStringList out;
    for (auto* label : page.findChildren<QLabel*>()) {
        if (!label->isVisibleTo(&page) || label->text().isEmpty()) continue;
        const QRect room = label->contentsRect();
        if (room.width() <= 0) continue;
        // A wrapped label is cut when its width calls for more height than it has, a single line
        // when its text is wider than the room inside its margins. The extra pixel absorbs
        // rounding in font metrics.
        const bool cut = label->wordWrap() ? label->heightForWidth(label->width()) > label->height() + 1
                                           : label->fontMetrics().horizontalAdvance(label->text()) > room.width() + 1;
        // A tooltip with the complete text excuses a cut single line, but not a wrapped label that
        // lost some of its lines.
        if (cut && (label->wordWrap() || label->toolTip() != label->text())) out << label->text();
    }
    // Elided labels shorten their own text, so measuring is no use: the shown string is compared
    // with the full one.
    for (auto* elided : page.findChildren<OLabel*>()) {
        if (!elided->isVisibleTo(&page)) continue;
        if (elided->shownText() != elided->text() && elided->toolTip() != elided->text()) out << elided->text();
    }
    return out;
}

} // namespace

// Builds a page for each mix of four languages, four machines and two widths, 32 in all, and
// expects no text cut off. The names are long on purpose, and 560 is the tight width where
// wrapping and eliding come into play.
TEST(HardwarePage, LongMachineNamesAreShownWholeInEveryLanguage) {
    struct Machine {
        const char* name;
        const char* chip;
        const char* memory;
    };
    const Machine machines[] = {
        {"PC", "AMD EPYC 7B13 64-Core Processor", "24 GB"},
        {"PC", "Intel(R) Core(TM) i7-1165G7 @ 2.80GHz", "16 GB"},
        {"ThinkPad X1 Carbon Gen 11 (21HMCTO1WW) Special Edition", "13th Gen Intel(R) Core(TM) i7-1365U", "32 GB"},
        {"Mini", "AMD Ryzen Threadripper PRO 5995WX 64-Cores", "512 GB"},
    };
    for (const OLang lang : {OLang(OLang::en), OLang(OLang::ja), OLang(OLang::de), OLang(OLang::zhHans)}) {
        // Set before the page is built, so that its texts are made in this language from the
        // start.
        OLocale::setCurrent(lang);
        for (const auto& m : machines) {
            for (const int width : {560, 820}) {
                SCOPED_TRACE(std::string(lang.id()) + " " + m.chip + " " + std::to_string(width));
                auto sources = laptop(false);
                // laptop() returns fresh sources each time, so these changes do not carry over to
                // the next round. They must come before the page is shown and its load starts.
                sources->facts.profile->marketingName = m.name;
                sources->facts.profile->chip = m.chip;
                sources->facts.profile->memoryDescription = m.memory;
                HardwarePage page(sources, nullptr);
                page.resize(width, 900);
                page.show();
                ASSERT_TRUE(settled(page.viewModel()));
                // Layout work can queue more layout work, so a few turns let the sizes settle
                // before they are measured.
                for (int i = 0; i < 3; ++i) QApplication::processEvents();
                EXPECT_EQ(page.heroSubtitle().toStdString(), std::string(m.chip) + " · " + m.memory);
                // Comparing the joined list with an empty string makes a failure print the very
                // texts that were cut.
                EXPECT_EQ(cutTexts(page).join(u8(" | ")).toStdString(), "");
                // Keeps pictures of the narrow layout for the machines whose name starts with P,
                // the first two of the table. The pointer difference is the index in the table and
                // keeps their file names apart.
                if (width == 560 && m.name[0] == 'P')
                    page.grab().save(QDir(ovra::test::artifactsDir())
                                         .filePath(QStringLiteral("hardware-long-name-%1-%2.png")
                                                       .arg(QString::fromUtf8(lang.id().data(), qsizetype(lang.id().size())))
                                                       .arg(&m - machines)));
            }
        }
    }
    // The other tests of this program expect Chinese texts with the language left at system, so it
    // has to be put back.
    OLocale::setCurrent(OLang::system);
}

// At rest the monitor's tick brings new memory figures and the home volume's space: the page
// updates the memory and storage cards in place and builds itself anew only for a new reading
// of the machine's details, and a figure
// changing inside a card redraws that figure, not the whole card through its shadow.
TEST(HardwarePage, TicksAtRestUpdateTheirCardsInPlace) {
    // Kept apart from the monitor so that the ticks below can change the figures it samples.
    auto figures = memoryFigures();
    LiveMonitor engine(figures);
    auto sources = laptop(false);
    // The page sits in a window as a child and is deleted with it. The window is declared after
    // the monitor and so goes first, taking the page away while the monitor still exists.
    QWidget window;
    window.resize(1120, 1240);
    window.setAutoFillBackground(true);
    auto* page = new HardwarePage(sources, &engine);
    page->setParent(&window);
    page->setGeometry(window.rect());
    window.show();
    ASSERT_TRUE(settled(page->viewModel()));
    // Starts from the laptop's own readings, so that the home volume's space is the one reading
    // that moves between ticks.
    HardwareReadings r = sources->readings(nullptr);
    r.home = "/home/user";
    // Sets new figures, ticks the monitor and waits until the snapshot carries the new memoryApp.
    // That value is the marker of arrival, so successive calls must pass different ones: with a
    // repeated value the wait would end on the old snapshot.
    auto tick = [&](std::int64_t available, std::int64_t memoryApp) {
        r.homeCapacity = VolumeCapacity(1'000'000'000'000, available, available);
        sources->setReadings(r);
        figures->snapshot.memoryApp = memoryApp;
        engine.tick();
        ASSERT_TRUE(settleUntil([&] { return engine.snapshot() && engine.snapshot()->memoryApp == memoryApp; }));
        QApplication::processEvents(); // the cards' updates reach the screen
    };
    tick(588'000'000'000, 12LL << 30);
    // The grid lays out the cards the first figures filled, and they reach the screen there.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QApplication::processEvents();
    }
    // Baselines, taken after the first figures have been laid out and painted. Taken earlier, they
    // would count the page's initial builds and full redraws against the ticks.
    const int builds = page->pageBuilds();
    const int reads = page->viewModel().healthReads();
    const long long whole = OShadowEffect::wholeSources();
    auto* storage = page->card(QStringLiteral("存储健康"));
    ASSERT_NE(storage, nullptr);
    // Bytes written by the hundred megabytes, memory moving by a few megabytes: the figures the
    // cards show change, the page around them does not.
    for (int i = 1; i <= 4; ++i) tick(588'000'000'000 - i * 130'000'000LL, (12LL << 30) + i * (3LL << 20));
    EXPECT_TRUE(shownTexts(storage->rows()).join(QLatin1Char('|')).contains(QStringLiteral("587.48 GB")))
        << shownTexts(storage->rows()).join(QLatin1Char('|')).toStdString();
    // Only a new reading of the machine's details (every other second) builds the page.
    EXPECT_EQ(page->pageBuilds() - builds, page->viewModel().healthReads() - reads) << "a tick built the whole page again";
    // The counter stands for whole cards redrawn through their shadow effect. Any rise during the
    // four ticks means a changed figure repainted more than itself.
    EXPECT_EQ(OShadowEffect::wholeSources(), whole) << "a tick redrew a whole card through its shadow";
}
