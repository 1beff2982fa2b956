#include "HardwareFixture.h"
#include "HardwareShots.h"
#include "design/charts/OSpeedGauge.h"
#include "design/controls/OHeaderBar.h"
#include "design/locale/OLocale.h"
#include "design/motion/OGhost.h"
#include "features/hardware/DiskBenchmarkPage.h"
#include "features/hardware/DiskBenchmarkViewModel.h"
#include "features/hardware/HardwareWidgets.h"
#include "infrastructure/hardware/DiskBenchmarkService.h"

#include <QAbstractButton>
#include <QTemporaryDir>

#include <filesystem>
#include <gtest/gtest.h>

using namespace ovra;
using namespace ovra::test;
using K = DiskBenchmarkPhase::Kind;

namespace {

// A real benchmark on the build's disk, bounded to about a second: each phase stops after
// 0.8 s or 512 MiB, whichever comes first.
struct RealBench {
    QTemporaryDir data{QDir::currentPath() + "/bench-data-XXXXXX"};
    QTemporaryDir folder{QDir::currentPath() + "/bench-folder-XXXXXX"};

    std::shared_ptr<DiskBenchmarkService> service() const {
        DiskBenchmarkService::Options o;
        o.dataDir = data.path().toStdString();
        o.testFolders = {folder.path().toStdString()};
        o.limits = DiskBenchmarkLimits{.chunkBytes = 8 << 20,
                                       .maxBytes = 512LL << 20,
                                       .maxSeconds = 0.8,
                                       .safetyMargin = 0,
                                       .minimumBudget = 1 << 20,
                                       .reportInterval = 0.05,
                                       .minimumPhaseSeconds = 0.001};
        return std::make_shared<DiskBenchmarkService>(std::move(o));
    }
    bool folderEmpty() const { return std::filesystem::is_empty(folder.path().toStdString()); }
};

DiskBenchmarkResult stored(double read, double write, const char* device, int minutesAgo) {
    return {Uuid::random(), WallClock::now() - std::chrono::minutes(minutesAgo), read, write, device};
}

} // namespace

TEST(DiskBenchmarkPage, RunsARealBenchmarkAndLeavesNoFileBehind) {
    RealBench bench;
    ASSERT_TRUE(bench.data.isValid() && bench.folder.isValid());
    auto pageService = bench.service();
    // The run outlives the page: the service is let go only when the run has fully ended (its
    // test file removed, the lock and the process's one run slot given back).
    const std::weak_ptr<DiskBenchmarkService> runHolds = pageService;
    auto* page = new DiskBenchmarkPage("Samsung SSD 980 PRO 1TB", std::move(pageService));
    auto& vm = page->viewModel();

    // Ready: no results, the default scale, both gauges active, the run button.
    EXPECT_EQ(vm.gaugeMax(), 1000);
    EXPECT_EQ(page->statusText(), u8("就绪 · 测速约需 15 秒"));
    EXPECT_TRUE(page->statusIcon().isEmpty());
    EXPECT_EQ(page->actionButton()->text(), u8("运行基准测试"));
    EXPECT_FALSE(page->clearButton()->isVisibleTo(page));
    EXPECT_TRUE(page->emptyHistory()->isVisibleTo(page));
    const auto idleShots = shootLightAndDark(page, {900, 860}, "disk-benchmark-idle");
    EXPECT_EQ(idleShots.size(), 2);

    std::vector<K> phases;
    QObject::connect(&vm, &DiskBenchmarkViewModel::changed, page, [&] {
        if (phases.empty() || phases.back() != vm.phase()) phases.push_back(vm.phase());
    });
    page->actionButton()->click();
    EXPECT_TRUE(vm.running());
    vm.run(); // a second start while running changes nothing
    EXPECT_EQ(page->actionButton()->text(), u8("取消"));
    EXPECT_EQ(page->statusIcon(), u8("spinner"));
    // While writing, the read gauge rests and the write gauge is live.
    EXPECT_LT(page->readGauge()->opacity(), 1.0);
    ASSERT_TRUE(settleUntil([&] { return vm.phase() != K::writing || vm.writeMBps() > 0; }));
    if (vm.running()) {
        const auto runningShots = shootLightAndDark(page, {900, 860}, "disk-benchmark-running");
        EXPECT_EQ(runningShots.size(), 2);
    }
    ASSERT_TRUE(settleUntil([&] { return !vm.running(); }));

    ASSERT_EQ(vm.phase(), K::done) << "phases seen: " << phases.size();
    EXPECT_NE(std::find(phases.begin(), phases.end(), K::reading), phases.end());
    ASSERT_EQ(vm.history().size(), 1u);
    EXPECT_EQ(vm.history()[0].device, "Samsung SSD 980 PRO 1TB");
    EXPECT_EQ(vm.readMBps(), vm.history()[0].readMBps);
    EXPECT_EQ(vm.writeMBps(), vm.history()[0].writeMBps);
    EXPECT_GT(vm.readMBps(), 0);
    EXPECT_EQ(page->statusText(), u8("测速完成"));
    EXPECT_EQ(page->statusIcon(), u8("checkmark.circle.fill"));
    EXPECT_EQ(page->actionButton()->text(), u8("运行基准测试"));
    EXPECT_EQ(page->historyRows(), 1);
    EXPECT_TRUE(page->clearButton()->isVisibleTo(page));
    EXPECT_TRUE(bench.folderEmpty());

    // A cancel during the write phase: the failure shows, then the ready text; nothing stored.
    phases.clear();
    vm.run();
    ASSERT_TRUE(settleUntil([&] { return vm.phase() != K::writing || vm.writeMBps() > 0; }));
    vm.cancel();
    ASSERT_TRUE(settleUntil([&] { return !vm.running(); }));
    EXPECT_EQ(vm.phase(), K::idle);
    EXPECT_EQ(page->statusText(), u8("就绪 · 测速约需 15 秒"));
    EXPECT_TRUE(page->statusIcon().isEmpty());
    EXPECT_EQ(vm.history().size(), 1u);
    EXPECT_TRUE(bench.folderEmpty());

    // Return starts a run when none is in progress; the page goes away while it runs, and the
    // run still ends, stores its result and removes its file.
    page->show();
    QTest::keyClick(page, Qt::Key_Return);
    EXPECT_TRUE(vm.running());
    auto service = bench.service();
    delete page;
    ASSERT_TRUE(settleUntil([&] { return service->history().size() == 2; }));
    ASSERT_TRUE(settleUntil([&] { return bench.folderEmpty(); }));
    // A run still winding down would refuse the next test's run: wait until it has let go.
    ASSERT_TRUE(settleUntil([&] { return runHolds.expired(); }));
}

TEST(DiskBenchmarkPage, DoneStateWithHistoryAndClearing) {
    RealBench bench;
    auto service = bench.service();
    service->append(stored(2310.4, 1876.2, "Samsung SSD 980 PRO 1TB", 400));
    service->append(stored(512.0, 430.9, "WDC WD20EZBX-00AYRA0 external enclosure with a very long model name", 90));
    service->append(stored(3120.7, 2702.3, "Samsung SSD 980 PRO 1TB", 5));
    DiskBenchmarkPage page("Samsung SSD 980 PRO 1TB", service);
    auto& vm = page.viewModel();
    EXPECT_EQ(vm.gaugeMax(), 4000); // the fastest stored result sets the scale before any run
    EXPECT_EQ(page.historyRows(), 3);
    EXPECT_TRUE(page.clearButton()->isVisibleTo(&page));
    EXPECT_FALSE(page.emptyHistory()->isVisibleTo(&page));

    page.show();
    QTest::keyClick(&page, Qt::Key_Return);
    if (vm.running()) {
        // The pill's old text fades out over the new one.
        ASSERT_NE(page.pillFade(), nullptr);
        EXPECT_FALSE(page.pillFade()->done());
    }
    ASSERT_TRUE(settleUntil([&] { return !vm.running(); }));
    ASSERT_EQ(vm.phase(), K::done);
    EXPECT_EQ(page.historyRows(), 4);
    EXPECT_GE(vm.gaugeMax(), 4000);
    page.hide();
    const auto doneShots = shootLightAndDark(&page, {900, 1000}, "disk-benchmark-done");
    EXPECT_EQ(doneShots.size(), 2);

    page.clearButton()->click();
    EXPECT_TRUE(vm.history().empty());
    EXPECT_EQ(page.historyRows(), 0);
    EXPECT_TRUE(service->history().empty());
    EXPECT_TRUE(bench.folderEmpty());
}

// The page opened before the volumes were read names its disk "系统磁盘", as do the runs stored
// then; the model read later names both, in either form. A run on another disk keeps its model.
TEST(DiskBenchmarkPage, AModelReadLaterNamesThePageAndTheRunsStoredWithoutOne) {
    RealBench bench;
    auto service = bench.service();
    service->append(stored(2310.4, 1876.2, "系统磁盘", 400));
    service->append(stored(512.0, 430.9, "WDC WD10EZEX", 90));
    service->append(stored(2120.7, 1702.3, "内置固态硬盘", 5));
    const auto rowNames = [](const DiskBenchmarkPage& page) {
        std::vector<QString> out;
        for (auto* row : page.findChildren<QWidget*>(QStringLiteral("historyRow")))
            if (!row->isHidden())
                for (auto* label : row->findChildren<OLabel*>())
                    if (label->options().oneLine) {
                        out.push_back(label->text());
                        break;
                    }
        return out;
    };
    OLocale::setCurrent(OLang::en);
    for (const auto form : {DiskBenchmarkPage::Form::page, DiskBenchmarkPage::Form::sheet}) {
        DiskBenchmarkPage page("系统磁盘", service, nullptr, form);
        EXPECT_EQ(page.deviceText(), QStringLiteral("System Disk"));
        EXPECT_EQ(rowNames(page), (std::vector<QString>{"System Disk", "WDC WD10EZEX", "System Disk"}));
        page.setProperty("device", QStringLiteral("Samsung SSD 980 PRO"));
        EXPECT_EQ(page.viewModel().device(), "Samsung SSD 980 PRO") << "the next run is stored under the model";
        EXPECT_EQ(page.deviceText(), QStringLiteral("Samsung SSD 980 PRO"));
        EXPECT_EQ(rowNames(page), (std::vector<QString>{"Samsung SSD 980 PRO", "WDC WD10EZEX", "Samsung SSD 980 PRO"}));
        if (form == DiskBenchmarkPage::Form::page) {
            EXPECT_EQ(shootLightAndDark(&page, {900, 760}, "disk-benchmark-model-read-later-en").size(), 2);
        }
    }
    OLocale::setCurrent(OLang::system);
}

TEST(DiskBenchmarkPage, SheetFormHasItsOwnHeaderAFixedSizeAndCancelsOnClose) {
    RealBench bench;
    auto service = bench.service();
    for (int i = 0; i < 12; ++i) service->append(stored(900 + 100 * i, 700 + 90 * i, "Samsung SSD 980 PRO 1TB", 10 + i));
    DiskBenchmarkPage sheet("Samsung SSD 980 PRO 1TB", service, nullptr, DiskBenchmarkPage::Form::sheet);
    EXPECT_EQ(sheet.form(), DiskBenchmarkPage::Form::sheet);
    EXPECT_EQ(sheet.size(), DiskBenchmarkPage::sheetSize);
    EXPECT_EQ(sheet.minimumSize(), sheet.maximumSize()) << "a sheet keeps its size";
    EXPECT_EQ(sheet.findChild<OHeaderBar*>(), nullptr) << "no page header bar: the sheet's own header";
    ASSERT_NE(sheet.findChild<QWidget*>(QStringLiteral("sheetHeader")), nullptr);
    EXPECT_DOUBLE_EQ(sheet.gaugeSize(), 190);
    EXPECT_EQ(sheet.readGauge()->sizeHint().width(), 190);
    ASSERT_NE(sheet.closeButton(), nullptr);
    EXPECT_EQ(sheet.historyRows(), 12);
    ASSERT_NE(sheet.findChild<QWidget*>(QStringLiteral("historyScroll")), nullptr) << "the results scroll inside the sheet";

    const auto shots = shootLightAndDark(&sheet, DiskBenchmarkPage::sheetSize, "disk-benchmark-sheet");
    EXPECT_EQ(shots.size(), 2);

    // Close during a run: the run is cancelled, then the sheet goes.
    sheet.setParent(nullptr);
    sheet.show();
    int dismissed = 0;
    QObject::connect(&sheet, &DiskBenchmarkPage::dismissed, [&] { ++dismissed; });
    auto& vm = sheet.viewModel();
    vm.run();
    ASSERT_TRUE(vm.running());
    sheet.closeButton()->click();
    EXPECT_EQ(dismissed, 1);
    EXPECT_FALSE(sheet.isVisible());
    ASSERT_TRUE(settleUntil([&] { return !vm.running(); }));
    EXPECT_NE(vm.phase(), K::done) << "cancelled, not finished";
    EXPECT_TRUE(bench.folderEmpty());
    // Without a run the button only closes.
    sheet.show();
    sheet.closeButton()->click();
    EXPECT_EQ(dismissed, 2);
    EXPECT_FALSE(sheet.isVisible());

    DiskBenchmarkPage page("Samsung SSD 980 PRO 1TB", service);
    EXPECT_EQ(page.closeButton(), nullptr);
    EXPECT_DOUBLE_EQ(page.gaugeSize(), 220);
    EXPECT_NE(page.findChild<OHeaderBar*>(), nullptr);
}
