#include "WindowTestBase.h"
#include "design/charts/ODiskBar.h"
#include "design/controls/OSegmented.h"
#include "design/locale/Localization.h"
#include "design/locale/OLang.h"
#include "design/locale/OLocale.h"
#include "design/motion/OFrameClock.h"
#include "design/paint/OShadow.h"
#include "design/paint/OShadowEffect.h"
#include "design/symbols/OBrandMark.h"
#include "design/tokens/AppAppearance.h"
#include "design/tokens/OColor.h"
#include "domain/ByteCount.h"
#include "features/model/AppEvents.h"
#include "features/model/ModuleSessionViewModel.h"
#include "features/shell/AppearanceToggle.h"
#include "features/shell/DetailView.h"
#include "features/shell/MainWindow.h"
#include "features/shell/OnboardingView.h"
#include "features/shell/PermissionBanner.h"
#include "features/shell/RootView.h"
#include "features/shell/SidebarTile.h"
#include "features/shell/SidebarView.h"
#include "infrastructure/ModuleCatalog.h"
#include "testkit/Artifacts.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTest>

#include <cstdlib>
#include <gtest/gtest.h>
#include <set>

using namespace ovra;
using namespace ovra::test;

namespace {

class MainWindowTest : public WindowTestBase {};

using ovra::test::artifactsDir;

} // namespace

TEST(PageRoute, MapsEverySelectionToItsPageAndArguments) {
    struct Case {
        std::optional<ModuleID> selection;
        std::string page;
        ModuleID module;
        std::optional<DeleteIntent> intent;
    };
    const Case cases[] = {
        {std::nullopt, "SmartScanView", ModuleID::smartScan, {}},
        {ModuleID::smartScan, "SmartScanView", ModuleID::smartScan, {}},
        {ModuleID::deepScan, "SmartScanView", ModuleID::smartScan, {}},
        {ModuleID("no-such-module"), "SmartScanView", ModuleID::smartScan, {}},
        {ModuleID::systemJunk, "ModuleScanView", ModuleID::systemJunk, DeleteIntent::trash},
        {ModuleID::largeFiles, "ModuleScanView", ModuleID::largeFiles, DeleteIntent::trash},
        {ModuleID::trash, "ModuleScanView", ModuleID::trash, DeleteIntent::permanent},
        {ModuleID::privacy, "ModuleScanView", ModuleID::privacy, DeleteIntent::trash},
        {ModuleID::malware, "ModuleScanView", ModuleID::malware, DeleteIntent::trash},
        {ModuleID::spaceMap, "SpaceMapView", ModuleID::spaceMap, {}},
        {ModuleID::duplicates, "DuplicatesView", ModuleID::duplicates, {}},
        {ModuleID::similarImages, "SimilarImagesView", ModuleID::similarImages, {}},
        {ModuleID::shredder, "ShredderView", ModuleID::shredder, {}},
        {ModuleID::uninstaller, "UninstallerView", ModuleID::uninstaller, {}},
        {ModuleID::appUpdater, "AppUpdaterView", ModuleID::appUpdater, {}},
        {ModuleID::optimization, "OptimizationView", ModuleID::optimization, {}},
        {ModuleID::maintenance, "MaintenanceView", ModuleID::maintenance, {}},
        {ModuleID::hardware, "HardwareView", ModuleID::hardware, {}},
        {ModuleID::monitor, "MonitorView", ModuleID::monitor, {}},
        {ModuleID::settings, "SettingsView", ModuleID::settings, {}},
        {ModuleID::diskSpeed, "DiskBenchmarkView", ModuleID::diskSpeed, {}},
    };
    for (const auto& c : cases) {
        const auto r = PageRoute::of(c.selection, {});
        SCOPED_TRACE(c.selection ? c.selection->rawValue : "nil");
        EXPECT_EQ(pageName(r.kind), std::string(c.page));
        EXPECT_EQ(r.module, c.module);
        EXPECT_EQ(r.intent, c.intent);
    }

    EXPECT_EQ(PageRoute::of(ModuleID::diskSpeed, {}).device, "系统磁盘");
    StorageHealth external{"/media/usb", "USB", "Stick", {1, 1, 1}, DriveHealth::unread, {}, false};
    StorageHealth unnamed{"/", "Root", "", {1, 1, 1}, DriveHealth::unread, {}, true};
    StorageHealth named{"/home", "Home", "Fast NVMe", {1, 1, 1}, DriveHealth::unread, {}, true};
    EXPECT_EQ(PageRoute::internalDiskModel({external}), "系统磁盘");
    EXPECT_EQ(PageRoute::internalDiskModel({external, unnamed, named}), "Root");
    EXPECT_EQ(PageRoute::internalDiskModel({named, unnamed}), "Fast NVMe");
}

TEST_F(MainWindowTest, EverySidebarRowRoutesToItsPageAndHighlightsOnlyItself) {
    auto m = model();
    MainWindow window(*m);
    auto* sidebar = window.root()->sidebar();
    ASSERT_EQ(sidebar->tiles().size(), static_cast<int>(ModuleCatalog::all().size()));

    // Launch: the smart-scan row is highlighted and the home page shown.
    EXPECT_TRUE(sidebar->tile(ModuleID::smartScan)->selected());
    EXPECT_EQ(std::string(pageName(window.root()->detail()->route().kind)), "SmartScanView");

    for (auto* tile : sidebar->tiles()) {
        const auto id = tile->meta().id;
        SCOPED_TRACE(id.rawValue);
        QTest::mouseClick(tile, Qt::LeftButton);
        EXPECT_EQ(m->selection(), id);
        auto* detail = window.root()->detail();
        EXPECT_EQ(detail->route(), PageRoute::of(id, {}));
        ASSERT_NE(detail->page(), nullptr);
        EXPECT_EQ(detail->page()->objectName().toStdString(), pageName(detail->route().kind));
        for (auto* other : sidebar->tiles()) EXPECT_EQ(other->selected(), other == tile);
        EXPECT_EQ(tile->accessibleName(), QString::fromStdString(oLoc(tile->meta().title)));
        // Clicking the selected row again changes nothing, its selected state included.
        QPointer<QWidget> page = detail->page();
        QTest::mouseClick(tile, Qt::LeftButton);
        EXPECT_TRUE(tile->selected());
        EXPECT_TRUE(tile->isChecked());
        EXPECT_EQ(detail->page(), page.data());
    }

    QTest::mouseClick(sidebar->settingsButton(), Qt::LeftButton);
    EXPECT_EQ(m->selection(), ModuleID::settings);
    EXPECT_EQ(std::string(pageName(window.root()->detail()->route().kind)), "SettingsView");
    for (auto* t : sidebar->tiles()) EXPECT_FALSE(t->selected());
}

TEST_F(MainWindowTest, SectionsFollowTheCatalogueGrouping) {
    auto m = model();
    SidebarView sidebar(*m, false);
    const auto groups = ModuleCatalog::grouped();
    ASSERT_EQ(sidebar.sectionTitles().size(), static_cast<int>(groups.size()));
    const QString expected[] = {QStringLiteral("清理"), QStringLiteral("应用"), QStringLiteral("文件与空间"),
                                QStringLiteral("性能与安全")};
    for (int i = 0; i < sidebar.sectionTitles().size(); ++i) EXPECT_EQ(sidebar.sectionTitles()[i]->text(), expected[i]);
    EXPECT_EQ(sidebar.scrollArea(), nullptr);
}

// The disk benchmark page opened before the volumes were read names the system disk; the model
// read afterwards replaces that name on the open page, a kind of disk does not. (The window's
// pages here are stand-ins built from the route.)
TEST_F(MainWindowTest, DiskBenchmarkPageTakesTheModelReadAfterItOpened) {
    auto m = model();
    MainWindow window(*m);
    auto* detail = window.root()->detail();
    m->setSelection(ModuleID::diskSpeed);
    settle();
    QPointer<QWidget> page = detail->page();
    ASSERT_EQ(std::string(pageName(detail->route().kind)), "DiskBenchmarkView");
    EXPECT_EQ(detail->route().device, "系统磁盘");

    StorageHealth root{"/", "Root", "内置固态硬盘", {1, 1, 1}, DriveHealth::unread, {}, true};
    f.machine->detail.storage = {root};
    f.runDetailJobs();
    for (int i = 0; i < 3; ++i) m->refreshMetrics(); // the next detail reading
    f.runDetailJobs();
    settle();
    EXPECT_EQ(detail->route().device, "系统磁盘") << "a kind of disk says no more";

    root.model = "Samsung SSD 980 PRO";
    f.machine->detail.storage = {root};
    for (int i = 0; i < 3; ++i) m->refreshMetrics();
    f.runDetailJobs();
    settle();
    EXPECT_EQ(detail->page(), page.data()) << "the same page, renamed";
    EXPECT_EQ(detail->route().device, "Samsung SSD 980 PRO");
    // Handed to the page (the disk benchmark page's own test shows what it does with it).
    EXPECT_EQ(page->property("device").toString(), QStringLiteral("Samsung SSD 980 PRO"));
}

TEST_F(MainWindowTest, SameSelectionKeepsThePageAnotherAndBackRebuildsIt) {
    auto m = model();
    MainWindow window(*m);
    auto* detail = window.root()->detail();
    m->setSelection(ModuleID::hardware);
    QPointer<QWidget> first = detail->page();
    m->setSelection(ModuleID::hardware);
    EXPECT_EQ(detail->page(), first.data());
    m->setSelection(ModuleID::monitor);
    m->setSelection(ModuleID::hardware);
    settle();
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(std::string(pageName(detail->route().kind)), "HardwareView");

    // nil and smart-scan are different identities with the same page.
    m->setSelection(std::nullopt);
    QPointer<QWidget> home = detail->page();
    EXPECT_EQ(std::string(pageName(detail->route().kind)), "SmartScanView");
    m->setSelection(ModuleID::smartScan);
    settle();
    EXPECT_TRUE(home.isNull());
    for (auto* t : window.root()->sidebar()->tiles()) EXPECT_EQ(t->selected(), t->meta().id == ModuleID::smartScan);
}

TEST_F(MainWindowTest, BannerShowsWithoutAccessUntilDismissedForGood) {
    {
        auto m = model();
        MainWindow window(*m);
        auto* detail = window.root()->detail();
        ASSERT_NE(detail->banner(), nullptr);
        // It stays above the page when the page changes.
        m->setSelection(ModuleID::trash);
        ASSERT_NE(detail->banner(), nullptr);
        // "检查" opens the settings and never hides the banner.
        QTest::mouseClick(detail->banner()->openButton(), Qt::LeftButton);
        QTest::mouseClick(detail->banner()->openButton(), Qt::LeftButton);
        EXPECT_NE(detail->banner(), nullptr);

        // Granted access drops it; revoked brings it back while not dismissed.
        m->setHasFullDiskAccess(true);
        EXPECT_EQ(detail->banner(), nullptr);
        m->setHasFullDiskAccess(false);
        ASSERT_NE(detail->banner(), nullptr);

        QTest::mouseClick(detail->banner()->closeButton(), Qt::LeftButton);
        settle();
        EXPECT_EQ(detail->banner(), nullptr);
        EXPECT_TRUE(m->permissionBannerDismissed());
        EXPECT_EQ(f.stored(AppModel::fdaDismissedKey), QStringLiteral("true"));
    }
    // The next launch, still without access, shows no banner.
    auto again = model();
    MainWindow window(*again);
    EXPECT_FALSE(again->hasFullDiskAccess());
    EXPECT_EQ(window.root()->detail()->banner(), nullptr);
}

TEST_F(MainWindowTest, NoBannerWithAccess) {
    f.fullDiskAccess = true;
    auto m = model();
    MainWindow window(*m);
    EXPECT_EQ(window.root()->detail()->banner(), nullptr);
}

TEST_F(MainWindowTest, OnboardingCoversTheWindowOnFirstStartAndEndsForGood) {
    OLocale::setCurrent(OLang::zhHans);
    {
        auto m = model(false);
        MainWindow window(*m);
        showAtMinimum(window);
        auto* overlay = window.root()->onboarding();
        ASSERT_NE(overlay, nullptr);
        EXPECT_TRUE(overlay->isVisible());
        EXPECT_TRUE(overlay->appeared());
        EXPECT_EQ(overlay->geometry(), window.root()->rect());

        // The settings request changes the page under the overlay; the overlay stays.
        AppEvents::shared().postOpenSettings();
        EXPECT_EQ(m->selection(), ModuleID::settings);
        EXPECT_EQ(std::string(pageName(window.root()->detail()->route().kind)), "SettingsView");
        EXPECT_EQ(window.root()->onboarding(), overlay);

        // "去开启" opens the settings, as often as it is pressed, and the overlay stays.
        EXPECT_EQ(overlay->accessButton()->text(), QStringLiteral("去开启"));
        QTest::mouseClick(overlay->accessButton(), Qt::LeftButton);
        QTest::mouseClick(overlay->accessButton(), Qt::LeftButton);
        EXPECT_EQ(f.settingsOpened, 2);
        EXPECT_EQ(window.root()->onboarding(), overlay);

        QTest::mouseClick(overlay->startButton(), Qt::LeftButton);
        settle();
        EXPECT_EQ(window.root()->onboarding(), nullptr);
        EXPECT_EQ(f.stored(AppModel::onboardedKey), QStringLiteral("true"));
    }
    auto later = model(false);
    MainWindow window(*later);
    EXPECT_EQ(window.root()->onboarding(), nullptr);

    auto asked = model(false, {"ovra", "--onboarding"});
    MainWindow again(*asked);
    EXPECT_NE(again.root()->onboarding(), nullptr);
}

// The access card is offered while the folders cannot be read, and goes when access comes.
TEST_F(MainWindowTest, OnboardingOffersFolderAccessOnlyWhileItIsMissing) {
    for (const bool granted : {false, true}) {
        SCOPED_TRACE(granted ? "granted" : "missing");
        f.fullDiskAccess = granted;
        auto m = model(false);
        MainWindow window(*m);
        showAtMinimum(window);
        auto* overlay = window.root()->onboarding();
        ASSERT_NE(overlay, nullptr);
        EXPECT_EQ(overlay->accessCard()->isVisible(), !granted);
        m->setHasFullDiskAccess(!granted);
        EXPECT_EQ(overlay->accessCard()->isVisible(), granted);
    }
}

// The welcome holds the keyboard until it closes: its first control has the focus, Tab and
// Shift+Tab go round its own buttons only, no key reaches the columns behind it (no page opens,
// no scan starts, the appearance stays), Return presses the focused button, and once it closes
// the focus is on the row of the page shown.
TEST_F(MainWindowTest, TheWelcomeHoldsTheKeyboardUntilItCloses) {
    auto m = model(false);
    const auto appearance = m->appearance();
    MainWindow window(*m);
    showAtMinimum(window);
    QApplication::setActiveWindow(&window);
    settle();
    auto* overlay = window.root()->onboarding();
    ASSERT_NE(overlay, nullptr);
    ASSERT_TRUE(overlay->accessCard()->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), overlay->accessButton());

    const std::set<QWidget*> own{overlay->accessButton(), overlay->startButton()};
    std::set<QWidget*> reached;
    for (const auto key : {Qt::Key_Tab, Qt::Key_Backtab}) {
        for (int i = 0; i < 5; ++i) {
            QTest::keyClick(QApplication::focusWidget(), key);
            QWidget* now = QApplication::focusWidget();
            ASSERT_NE(now, nullptr);
            EXPECT_TRUE(own.count(now)) << now->metaObject()->className() << " " << now->accessibleName().toStdString();
            reached.insert(now);
        }
    }
    EXPECT_EQ(reached, own);

    // On either button, the keys that move or act on the columns reach nothing behind.
    const auto selection = m->selection();
    for (QWidget* at : own) {
        at->setFocus(Qt::TabFocusReason);
        for (const auto key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_Left, Qt::Key_Right, Qt::Key_Escape, Qt::Key_Home, Qt::Key_End,
                               Qt::Key_PageDown, Qt::Key_A})
            QTest::keyClick(QApplication::focusWidget(), key);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Comma, Qt::ControlModifier); // the settings shortcut
        settle();
        EXPECT_EQ(m->selection(), selection);
        EXPECT_EQ(m->appearance(), appearance);
        EXPECT_EQ(m->smartScanSession()->phase().kind, ModuleSessionViewModel::PhaseKind::idle);
        EXPECT_EQ(window.root()->onboarding(), overlay);
        EXPECT_TRUE(window.root()->split()->isVisible());
    }

    // Return presses the focused button: the access card's opens the settings, the start
    // button closes the welcome.
    overlay->accessButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(f.settingsOpened, 1);
    EXPECT_EQ(window.root()->onboarding(), overlay);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), overlay->startButton());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    settle();
    EXPECT_EQ(window.root()->onboarding(), nullptr);
    EXPECT_EQ(f.stored(AppModel::onboardedKey), QStringLiteral("true"));
    EXPECT_EQ(m->selection(), selection);
    EXPECT_EQ(m->smartScanSession()->phase().kind, ModuleSessionViewModel::PhaseKind::idle);
    ASSERT_TRUE(selection);
    EXPECT_EQ(QApplication::focusWidget(), window.root()->sidebar()->tile(*selection));
    // The columns take the keys again.
    const auto tiles = window.root()->sidebar()->tiles();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), tiles.at(tiles.indexOf(window.root()->sidebar()->tile(*selection)) + 1));
}

// The selling points and the Full Disk Access card fill the 460-px column: one left edge.
TEST_F(MainWindowTest, OnboardingColumnSharesOneWidthAndLeftEdge) {
    OFrameClock::pin(1000);
    auto m = model(false);
    MainWindow window(*m);
    showAtMinimum(window);
    auto* overlay = window.root()->onboarding();
    ASSERT_NE(overlay, nullptr);
    OFrameClock::pin(1010);
    for (auto* ticker : window.findChildren<OTicker*>()) ticker->kick();
    settle();
    auto* features = overlay->featureList();
    auto* card = overlay->accessCard();
    EXPECT_EQ(features->width(), OnboardingView::columnWidth);
    EXPECT_EQ(card->width(), OnboardingView::columnWidth);
    const auto left = [&](QWidget* w) { return w->mapTo(overlay, QPoint(0, 0)).x(); };
    EXPECT_EQ(left(features), left(card));
    EXPECT_EQ(left(features), (overlay->width() - OnboardingView::columnWidth) / 2);
    // The start button stays centred under them.
    auto* start = overlay->startButton();
    EXPECT_LE(std::abs(start->mapTo(overlay, QPoint(start->width() / 2, 0)).x() - overlay->width() / 2), 1);
    const QImage shot = window.grab().toImage();
    EXPECT_TRUE(shot.save(QDir(artifactsDir()).filePath(QStringLiteral("onboarding-column.png"))));
    OFrameClock::pin(std::nullopt);
}

// `--open=<module>` selects a row that may lie below the fold: the list scrolls to it, and it
// stays in view when the footer grows under it (the disk row comes with the first sample, after
// the window is shown). At the default and the minimum size, every row is in view or the list
// scrolls with its bar shown, and the list ends above the footer.
TEST_F(MainWindowTest, OpenSwitchScrollsTheSelectedRowIntoView) {
    ModuleID last = ModuleID::smartScan;
    {
        auto probe = model();
        SidebarView sidebar(*probe, true);
        last = sidebar.tiles().back()->meta().id;
    }
    std::vector<std::function<void()>> held;
    f.runSample = [&](LiveMonitor::Step step) { held.push_back([step] { step()(); }); };
    const QSize sizes[] = {QSize(), QSize(RootView::windowMinWidth, RootView::windowMinHeight)};
    for (const QSize size : sizes) {
        SCOPED_TRACE(size.isValid() ? "minimum size" : "default size");
        held.clear();
        auto m = model(true, {"ovra", QStringLiteral("--open=") + QString::fromStdString(last.rawValue)});
        ASSERT_EQ(m->selection(), last);
        MainWindow window(*m);
        if (size.isValid()) window.resize(size);
        window.show();
        settle();
        auto* sidebar = window.root()->sidebar();
        auto* scroll = sidebar->scrollArea();
        ASSERT_NE(scroll, nullptr);
        ASSERT_FALSE(sidebar->diskBox()->isVisible()) << "the capacity came before the window showed";
        const int footerBefore = sidebar->settingsButton()->parentWidget()->y();
        for (auto& run : held) run();
        held.clear();
        settle();
        ASSERT_TRUE(sidebar->diskBox()->isVisible());
        const QWidget* footer = sidebar->settingsButton()->parentWidget();
        ASSERT_LT(footer->y(), footerBefore) << "the footer did not grow";

        auto* viewport = scroll->viewport();
        const QRect viewportInSidebar(viewport->mapTo(sidebar, QPoint(0, 0)), viewport->size());
        EXPECT_LE(viewportInSidebar.bottom(), footer->y()) << "the list runs under the footer";
        auto* bar = scroll->verticalScrollBar();
        for (auto* row : sidebar->tiles()) {
            const QRect inView(row->mapTo(viewport, QPoint(0, 0)), row->size());
            if (!viewport->rect().contains(inView)) {
                EXPECT_TRUE(bar->maximum() > 0 && bar->isVisible())
                    << row->meta().id.rawValue << " is out of view and the list does not scroll";
            }
        }
        if (size.isValid()) {
            EXPECT_GT(bar->maximum(), 0) << "the list fits: nothing to scroll";
        }
        auto* row = sidebar->tile(last);
        ASSERT_NE(row, nullptr);
        const QRect inView(row->mapTo(viewport, QPoint(0, 0)), row->size());
        EXPECT_TRUE(viewport->rect().contains(inView)) << inView.y() << "+" << inView.height() << " in " << viewport->height();
        const QImage shot = window.grab().toImage();
        EXPECT_TRUE(shot.save(QDir(artifactsDir())
                                  .filePath(QStringLiteral("main-window-open-last-%1.png")
                                                .arg(size.isValid() ? QStringLiteral("minimum") : QStringLiteral("default")))));
    }
}

// At the smallest window the list scrolls. A click on a row cut off by the bottom or the top
// edge selects that row and leaves the list where it is, so the same spot clicked again is
// still that row; a choice made elsewhere still brings its row into view.
TEST_F(MainWindowTest, ClickOnAPartlyVisibleRowSelectsItAndKeepsTheListStill) {
    auto m = model();
    MainWindow window(*m);
    showAtMinimum(window);
    auto* sidebar = window.root()->sidebar();
    auto* viewport = sidebar->scrollArea()->viewport();
    auto* bar = sidebar->scrollArea()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "the list fits: nothing is cut off";
    const auto tiles = sidebar->tiles();
    struct Case {
        const char* name;
        bool bottom; // the row is cut off by the bottom edge, else by the top one
    };
    for (const Case c : {Case{"cut off below", true}, Case{"cut off above", false}}) {
        SCOPED_TRACE(c.name);
        // A row away from the selection that can be scrolled so that a third of it shows; the
        // one nearest the middle of the list, so both edges find one whatever the list's length.
        auto* list = sidebar->scrollArea()->widget();
        SidebarTile* row = nullptr;
        int target = 0;
        for (auto* t : tiles) {
            const int top = t->mapTo(list, QPoint(0, 0)).y();
            const int value = c.bottom ? top + t->height() / 3 - viewport->height() : top + t->height() * 2 / 3;
            if (m->selection() == t->meta().id || value < bar->minimum() || value > bar->maximum()) continue;
            const auto fromMiddle = [&](SidebarTile* r) {
                return std::abs(r->mapTo(list, QPoint(0, 0)).y() - list->height() / 2);
            };
            if (!row || fromMiddle(t) < fromMiddle(row)) {
                row = t;
                target = value;
            }
        }
        ASSERT_NE(row, nullptr) << "no row can be scrolled to the edge";
        bar->setValue(target);
        settle();
        const int scrolled = bar->value();
        const QRect inView(row->mapTo(viewport, QPoint(0, 0)), row->size());
        const QRect shown = inView.intersected(viewport->rect());
        ASSERT_FALSE(shown.isEmpty());
        ASSERT_LT(shown.height(), row->height());
        const QPoint spot = shown.center();

        QTest::mouseClick(viewport->childAt(spot), Qt::LeftButton, {}, viewport->childAt(spot)->mapFrom(viewport, spot));
        settle();
        EXPECT_EQ(m->selection(), row->meta().id);
        EXPECT_EQ(bar->value(), scrolled);
        EXPECT_EQ(viewport->childAt(spot), row) << "the row moved from under the pointer";
    }
    // Chosen elsewhere (a command, the tray), a row out of view is brought into it.
    bar->setValue(bar->maximum());
    settle();
    m->setSelection(tiles.front()->meta().id);
    settle();
    const QRect first(tiles.front()->mapTo(viewport, QPoint(0, 0)), tiles.front()->size());
    EXPECT_TRUE(viewport->rect().contains(first)) << first.y() << " in " << viewport->height();
}

TEST_F(MainWindowTest, WindowKeepsItsMinimumSizeAndSidebarWidth) {
    auto m = model();
    MainWindow window(*m);
    window.show();
    settle();
    window.resize(600, 400);
    settle();
    EXPECT_GE(window.width(), RootView::windowMinWidth);
    EXPECT_GE(window.height(), RootView::windowMinHeight);
    EXPECT_GE(window.root()->minimumWidth(), 1080);
    EXPECT_GE(window.root()->minimumHeight(), 720);
    const int sidebar = window.root()->sidebar()->width();
    EXPECT_GE(sidebar, RootView::sidebarMinimum);
    EXPECT_LE(sidebar, RootView::sidebarMaximum);
    // Showing starts the monitor tick.
    EXPECT_NE(m->metricsTimer(), nullptr);
}

TEST_F(MainWindowTest, ThemeAndLanguageChangesRebuildTheColumnsButKeepSessions) {
    auto m = model();
    MainWindow window(*m);
    auto session = m->moduleSession(ModuleID::systemJunk, DeleteIntent::trash, "系统垃圾");
    m->setSelection(ModuleID::systemJunk);
    QPointer<QSplitter> split = window.root()->split();
    QPointer<QWidget> page = window.root()->detail()->page();
    EXPECT_EQ(window.root()->identity(), QStringLiteral("aurora-system"));

    m->setThemeID("ocean");
    settle();
    EXPECT_TRUE(split.isNull());
    EXPECT_TRUE(page.isNull());
    EXPECT_EQ(window.root()->identity(), QStringLiteral("ocean-system"));
    EXPECT_EQ(window.root()->detail()->route().module, ModuleID::systemJunk);
    EXPECT_TRUE(window.root()->sidebar()->tile(ModuleID::systemJunk)->selected());
    EXPECT_EQ(m->moduleSession(ModuleID::systemJunk, DeleteIntent::trash, "系统垃圾"), session);

    split = window.root()->split();
    m->setLanguage(OLang::en);
    settle();
    EXPECT_TRUE(split.isNull());
    EXPECT_EQ(window.root()->identity(), QStringLiteral("ocean-en"));
    auto* tile = window.root()->sidebar()->tile(ModuleID::systemJunk);
    EXPECT_EQ(tile->text(), QString::fromStdString(oLoc(tile->meta().title)));
    EXPECT_EQ(m->moduleSession(ModuleID::systemJunk, DeleteIntent::trash, "系统垃圾"), session);

    // Setting the same theme again builds nothing.
    split = window.root()->split();
    m->setThemeID("ocean");
    settle();
    EXPECT_FALSE(split.isNull());
}

TEST_F(MainWindowTest, SettingsCommandOpensTheSettingsPage) {
    auto m = model();
    MainWindow window(*m);
    auto* action = window.settingsAction();
    EXPECT_EQ(action->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
    EXPECT_TRUE(window.actions().contains(action));
    action->trigger();
    EXPECT_EQ(m->selection(), ModuleID::settings);
    EXPECT_EQ(std::string(pageName(window.root()->detail()->route().kind)), "SettingsView");
}

// The window has no menu bar until the app adds its menu (after the first frame); then one
// hidden bar with one menu holding both commands, however often it is added.
TEST_F(MainWindowTest, TheAppMenuIsAddedOnceAndStaysHidden) {
    auto m = model();
    MainWindow window(*m);
    EXPECT_EQ(window.menuWidget(), nullptr);
    window.addAppMenu();
    window.addAppMenu();
    auto* bar = qobject_cast<QMenuBar*>(window.menuWidget());
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isHidden());
    ASSERT_EQ(bar->actions().size(), 1);
    auto* menu = bar->actions().front()->menu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->actions(), (QList<QAction*>{window.settingsAction(), window.quitAction()}));
}

TEST_F(MainWindowTest, FooterShowsTheHomeVolumeAndTheAppearanceSwitch) {
    auto m = model();
    SidebarView sidebar(*m, true);
    EXPECT_FALSE(sidebar.diskBox()->isHidden());
    EXPECT_EQ(sidebar.availableLabel()->text(), oLocF(QStringLiteral("%@ 可用"), QString::fromStdString(formattedBytes(400))));
    EXPECT_DOUBLE_EQ(sidebar.diskBar()->usedFraction(), 0.6);

    // Each tick reads the volume again; the row follows every figure that moved (blocks held
    // back for root count neither as used nor as available, as df counts them), also after
    // ticks that changed nothing and after the volume was gone for a while.
    const auto availableText = [](std::int64_t bytes) {
        return oLocF(QStringLiteral("%@ 可用"), QString::fromStdString(formattedBytes(bytes)));
    };
    const struct {
        std::optional<VolumeCapacity> capacity;
        double usedFraction; // of the bar, when shown
        std::int64_t available;
    } steps[] = {
        {VolumeCapacity(1000, 700, 100), 0.75, 100}, // root holds 200 back
        {VolumeCapacity(1000, 700, 100), 0.75, 100}, // unchanged
        {VolumeCapacity(1000, 600, 100), 0.8, 100},  // only what root holds back moved
        {VolumeCapacity(2000, 1100, 100), 0.9, 100}, // a larger volume, as much available
        {VolumeCapacity(0, 0, 0), 0.0, 0},           // an unread volume
        {std::nullopt, 0, 0},                        // gone
        {VolumeCapacity(0, 0, 0), 0.0, 0},           // back as it was before it went
        {VolumeCapacity(1000, 400, 400), 0.6, 400},  // as at the start
    };
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        f.machine->capacity = steps[i].capacity;
        m->refreshMetrics();
        ASSERT_EQ(sidebar.diskBox()->isHidden(), !steps[i].capacity.has_value());
        if (!steps[i].capacity) continue;
        EXPECT_DOUBLE_EQ(sidebar.diskBar()->usedFraction(), steps[i].usedFraction);
        EXPECT_EQ(sidebar.availableLabel()->text(), availableText(steps[i].available));
    }

    QTest::mouseClick(sidebar.appearanceToggle()->segment(AppearanceToggle::index(AppAppearance::dark)), Qt::LeftButton);
    EXPECT_EQ(m->appearance(), AppAppearance::dark);
    EXPECT_EQ(f.stored(OAppearance::settingsKey), QStringLiteral("dark"));
    QTest::mouseClick(sidebar.appearanceToggle()->segment(AppearanceToggle::index(AppAppearance::system)), Qt::LeftButton);
    EXPECT_EQ(m->appearance(), AppAppearance::system);
}

// The free space changes its figure with every write to the volume: the row shows the new
// figure without laying out the window, for a figure of any width.
TEST_F(MainWindowTest, ANewFreeSpaceFigureLaysOutNothing) {
    auto m = model();
    SidebarView sidebar(*m, true);
    sidebar.setAttribute(Qt::WA_DontShowOnScreen);
    sidebar.resize(240, 700);
    sidebar.show();
    QCoreApplication::processEvents();
    struct Requests : QObject {
        int count = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            count += e->type() == QEvent::LayoutRequest;
            return false;
        }
    } requests;
    sidebar.installEventFilter(&requests);
    const auto availableText = [](std::int64_t bytes) {
        return oLocF(QStringLiteral("%@ 可用"), QString::fromStdString(formattedBytes(bytes)));
    };
    // Narrower and wider figures in turn (the bytes available of a 10 TB volume).
    for (const std::int64_t available : {1'000'000'000'000LL, 1'000LL, 7'777'777'777'777LL, 1LL}) {
        SCOPED_TRACE(available);
        f.machine->capacity = VolumeCapacity(10'000'000'000'000LL, available, available);
        m->refreshMetrics();
        QCoreApplication::sendPostedEvents();
        ASSERT_EQ(sidebar.availableLabel()->text(), availableText(available));
        EXPECT_EQ(requests.count, 0);
        // The label stands at the row's end as wide as its text, where the row's layout put it.
        const QLabel* label = sidebar.availableLabel();
        const QRect row = sidebar.diskBox()->rect();
        const int textRight = label->mapTo(sidebar.diskBox(), label->contentsRect().topRight()).x();
        EXPECT_EQ(textRight, row.right());
        EXPECT_EQ(label->width(), label->sizeHint().width());
    }
}

TEST_F(MainWindowTest, ScreenshotsLightAndDark) {
    // The shots show the window at rest: entrance animations are drawn at their end.
    OFrameClock::pin(1000);
    auto m = model();
    MainWindow window(*m);
    window.resize(1080, 720);
    window.show();
    settle();
    QRgb sidebarPixel[2];
    int i = 0;
    for (const auto a : {AppAppearance::light, AppAppearance::dark}) {
        m->setAppearance(a);
        OFrameClock::pin(1010 + 10 * i);
        for (auto* ticker : window.findChildren<OTicker*>()) ticker->kick();
        settle();
        const QImage shot = window.grab().toImage();
        EXPECT_EQ(shot.size() / shot.devicePixelRatio(), QSize(1080, 720));
        const QString name = QStringLiteral("main-window-%1.png").arg(QString::fromStdString(AppAppearanceInfo::rawValue(a)));
        EXPECT_TRUE(shot.save(QDir(artifactsDir()).filePath(name)));
        sidebarPixel[i++] = shot.pixel(int(120 * shot.devicePixelRatio()), int(700 * shot.devicePixelRatio()));
    }
    m->setAppearance(AppAppearance::system);
    OFrameClock::pin(std::nullopt);
    EXPECT_GT(qGray(sidebarPixel[0]), 200);
    EXPECT_LT(qGray(sidebarPixel[1]), 60);
}

TEST_F(MainWindowTest, BrandGlowsFollowTheAppearance) {
    auto m = model(false);
    MainWindow window(*m);
    window.resize(1080, 720);
    window.show();
    settle();
    const auto marks = window.findChildren<OBrandMark*>();
    ASSERT_EQ(marks.size(), 2); // the sidebar's and the welcome overlay's
    const auto expected = [](bool dark) { return oGlow(OColor::brand().resolve(dark), 12, 0.28).color; };
    ASSERT_NE(expected(false), expected(true));
    for (const auto a : {AppAppearance::light, AppAppearance::dark}) {
        m->setAppearance(a);
        window.grab();
        for (auto* mark : marks) {
            auto* glow = qobject_cast<OShadowEffect*>(mark->graphicsEffect());
            ASSERT_NE(glow, nullptr);
            EXPECT_EQ(glow->layers().value(0).color, expected(a == AppAppearance::dark));
        }
    }
    m->setAppearance(AppAppearance::system);
}
