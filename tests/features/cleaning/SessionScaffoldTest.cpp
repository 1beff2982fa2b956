/*
 * Drives the cleaning session's widgets with synthetic clicks and keys, and checks the session
 * model and the view tree after each step. Fixture tests build a session from a scripted provider,
 * run a scan, and hand the session to a SessionScaffold whose current view follows the phase:
 * idle, scanning, results, cleaning, finished. Plain tests cover the sorting and cap rules,
 * percent texts, item preview and popover placement without a session. Scans, cleans and decodes
 * finish later than the call that starts them, so the tests hold them at promise gates or wait for
 * a condition before asserting. Some tests also write pictures for people to look at.
 */
#include "../ReduceMotion.h"
#include "../SchemeBackdrop.h"
#include "../model/SessionRig.h"
#include "common/Paths.h"
#include "design/controls/OButton.h"
#include "design/controls/OLabel.h"
#include "design/locale/Localization.h"
#include "design/locale/OLocale.h"
#include "design/motion/OFrameClock.h"
#include "design/motion/OGhost.h"
#include "design/motion/OMotion.h"
#include "design/tokens/AppAppearance.h"
#include "design/tokens/OColor.h"
#include "design/tokens/OFont.h"
#include "features/cleaning/CompletionView.h"
#include "features/cleaning/ResultGroupRules.h"
#include "features/cleaning/ResultListParts.h"
#include "features/cleaning/ScanningIndicator.h"
#include "features/cleaning/SessionScaffold.h"
#include "features/cleaning/SummaryHeader.h"
#include "features/kit/ConfirmationDialog.h"
#include "features/kit/ItemPreview.h"
#include "features/kit/NoticeDialog.h"
#include "features/kit/TaskCompletionView.h"
#include "testkit/Artifacts.h"
#include "testkit/TempDir.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QGraphicsEffect>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace ovra;
using namespace ovra::test;
using Kind = ModuleSessionViewModel::PhaseKind;

namespace {

// The expected texts are mostly Chinese literals in UTF-8, so they have to be decoded as such;
// fromLatin1 would turn each byte into a character of its own and no comparison would match.
QString q(const char* s) { return QString::fromUtf8(s); }

// Gives the view an opaque background before grabbing it, and runs the event loop once so that
// pending layout and state changes are in the picture. Nothing about the picture is asserted. The
// palette change stays on the view afterwards.
void shoot(QWidget* view, const char* name) {
    const std::filesystem::path out = ovra::test::artifactsDir().toStdString();
    view->setAutoFillBackground(true);
    QPalette pal = view->palette();
    pal.setColor(QPalette::Window, QColor(0xF6F7FC));
    view->setPalette(pal);
    QApplication::processEvents();
    view->grab().toImage().save(QString::fromStdString((out / name).string()));
}

// Searches the whole subtree, not just direct children, and matches both the type and the object
// name. It yields null when either differs, and many callers dereference the result at once, so
// renaming an object in the views crashes a test instead of failing it.
template <class T>
T* find(QWidget* root, const char* name) {
    return root->findChild<T*>(QString::fromLatin1(name));
}

// Groups of `total` items spread over `count` groups, sizes falling and varied, some risky.
std::vector<ScanResultGroup> largeResults(int count, int total) {
    // Item paths and group ids are built from the indices alone, so two runs give the same data.
    // No item repeats a path within a result, which lets a path stand for one item.
    std::vector<ScanResultGroup> groups;
    for (int g = 0; g < count; ++g) {
        std::vector<CleanableItem> items;
        // Spreads the remainder over the first groups so the sizes add up to `total`. 5000 over 40
        // gives 125 in each group, 300 over 30 gives 10; 10 over 3 would give 4, 3, 3.
        const int n = total / count + (g < total % count ? 1 : 0);
        for (int i = 0; i < n; ++i) {
            const std::string path = "/home/u/.cache/app" + std::to_string(g) + "/entry-" + std::to_string(i) + ".bin";
            // The offset stays below 900'000 while groups are 1'000'000 apart, so the size ranges
            // of two groups do not overlap. Within a group the offset wraps: i = 113 adds 894'847,
            // i = 114 adds 2'766. Sorting by size therefore really reorders a long group. Caution
            // is tested before risky, so i = 0, a multiple of both 17 and 29, becomes caution.
            auto it = item(path, (g + 1) * 1'000'000 + (i * 7919) % 900'000,
                           i % 17 == 0 ? SafetyLevel::caution : (i % 29 == 0 ? SafetyLevel::risky : SafetyLevel::safe));
            if (i % 23 == 0) it.note = "正在使用";
            items.push_back(it);
        }
        auto grp = group("group-" + std::to_string(g), items);
        grp.title = g % 2 ? "浏览器缓存" : "应用缓存";
        grp.description = g % 3 ? "可再生的缓存文件，应用会在需要时自动重建。" : "";
        grp.systemImage = "folder.fill";
        grp.safety = g % 5 == 0 ? SafetyLevel::caution : SafetyLevel::safe;
        groups.push_back(grp);
    }
    return groups;
}

// Shared set-up for tests that need a session and its view. Each test gets a fresh fixture, so the
// rig's settings and the recorded paths do not carry over from one test to the next.
class ScaffoldTest : public ::testing::Test {
protected:
    // Lives as long as the fixture, so it covers the whole test body. The crossfade test switches
    // motion back on through OMotion when it needs the animation.
    ReduceMotion still;
    // Has to stay declared before `rig`: members are initialised in declaration order, and the
    // reference below binds to the object this pointer holds.
    std::shared_ptr<Rig> rigHolder = Rig::make();
    Rig& rig = *rigHolder;
    // Paths handed to the preview and reveal callbacks. The callbacks record them instead of
    // opening a window, so a test can compare exactly what was asked for and how often.
    std::vector<std::string> previewed, revealed;

    // The callbacks capture `this`, so the returned view must not outlive the fixture. Tests keep
    // it in a local variable, which is destroyed before the fixture is. The session may come from
    // another rig than the fixture's, as in the confirmation test.
    std::unique_ptr<SessionScaffold> scaffold(std::shared_ptr<ModuleSessionViewModel> s) {
        ResultListView::Actions actions{
            .preview = [this](const std::filesystem::path& p) { previewed.push_back(p.string()); },
            .reveal = [this](const std::filesystem::path& p) { revealed.push_back(p.string()); },
        };
        auto view = std::make_unique<SessionScaffold>(
            s, q("清理"),
            [](QWidget* parent) {
                // Stands in for the module's own idle page. Its object name is how the tests
                // recognise the idle phase through current().
                auto* idle = new QWidget(parent);
                idle->setObjectName(QStringLiteral("idleContent"));
                return idle;
            },
            actions);
        // Showing the view matters: isVisible() is true for a child only when its ancestors are
        // shown as well, and clicks aimed at rectangles need a real layout at a known size.
        view->resize(900, 700);
        view->show();
        return view;
    }
};

} // namespace

// Walks one session through its whole life: idle, a cancelled scan, a second scan, a clean, a
// partial undo and back to idle. The steps build on each other, so moving one changes what the
// later ones start from.
TEST_F(ScaffoldTest, EveryPhaseShowsItsViewTextsAndEnabledStates) {
    // Keeps the first scan waiting inside the provider, so that the scanning view can be examined
    // for as long as the test likes. Without the gate the scan could be over before the first
    // check.
    std::promise<void> go;
    std::shared_future<void> gate = go.get_future().share();
    // Carries the progress callback out of the provider to the test body, which then reports
    // progress at a moment of its own choosing.
    std::promise<ProgressCallback> handed;
    std::atomic<int> scans{0};
    auto results = providerOf({group("g", {item("/home/u/a", 2'000'000), item("/home/u/b", 500'000)})});
    auto s = rig.session([&](const ProgressCallback& p, std::stop_token t) -> Expected<std::vector<ScanResult>> {
        // Limits the hand-over and the gate to the first scan. A second set_value on the same
        // promise would throw, and the later rescan should run straight through.
        if (++scans == 1) {
            handed.set_value(p);
            gate.wait();
        }
        return results(p, t);
    });
    // Makes the undo at the end partial: of the two cleaned items, a goes back and b does not,
    // which gives the alert its "1 restored, 1 still in the Trash" wording.
    rig.notRestorable = {"/home/u/b"};
    auto view = scaffold(s);
    EXPECT_EQ(view->current()->objectName(), "idleContent");

    // Scanning: the indicator, indeterminate until a fraction comes, and Esc cancels.
    s->start();
    ASSERT_EQ(view->current()->objectName(), "scanningView");
    EXPECT_EQ(view->scanning()->messageText(), q("正在扫描…"));
    EXPECT_TRUE(view->scanning()->percent().isEmpty());
    // Blocks until the provider has really started. Should the provider not be called, the test
    // hangs here instead of failing.
    auto report = handed.get_future().get();
    rig.nowMs += 100;
    report({0.4, "缓存", 1'500'000});
    // The report is awaited through the session's byte count rather than expected on return from
    // the call. Once the bytes are there, the percentage and the message are read without another
    // wait.
    ASSERT_TRUE(waitUntil([&] { return s->progressBytes() == 1'500'000; }));
    EXPECT_EQ(view->scanning()->percent(), "40%");
    EXPECT_EQ(view->scanning()->messageText(), q("缓存"));
    shoot(view.get(), "cleaning-session-scanning.png");
    // The provider is still blocked at its gate here, and idle is asserted with no wait, so
    // cancelling must not depend on the scan function returning.
    QTest::keyClick(view->current(), Qt::Key_Escape);
    EXPECT_EQ(s->phase().kind, Kind::idle);
    EXPECT_EQ(view->current()->objectName(), "idleContent");
    // Lets the abandoned first scan run out. It comes after the idle checks, and its late results
    // must not disturb the session; without it the provider would stay stuck in gate.wait().
    go.set_value();

    // Results: header, action bar and clean button follow the selection.
    ASSERT_TRUE(scanned(*s));
    ASSERT_EQ(view->current()->objectName(), "resultsView");
    EXPECT_EQ(view->header()->foundText(), q("共发现 2 项 · 可清理"));
    // Sizes are in decimal units: 2'000'000 + 500'000 bytes read as 2.5 MB.
    EXPECT_EQ(view->header()->totalText(), "2.5 MB");
    EXPECT_EQ(view->header()->selectedCountText(), q("已选 2 项"));
    EXPECT_EQ(view->actionTitle()->text(), q("已选 2 项"));
    EXPECT_EQ(view->actionSubtitleLabel()->text(), q("将移入废纸篓，可随时撤销"));
    EXPECT_EQ(view->cleanButton()->text(), q("清理 · 2.5 MB"));
    EXPECT_TRUE(view->cleanButton()->isEnabled());
    EXPECT_FALSE(view->warningBanner()->isVisible());
    s->setGroup("g", false);
    EXPECT_EQ(view->actionTitle()->text(), q("已选 0 项"));
    EXPECT_EQ(view->cleanButton()->text(), q("清理 · 0 B"));
    EXPECT_FALSE(view->cleanButton()->isEnabled());
    // The button style carries an enabled flag of its own beside the widget's, so both have to
    // follow the selection. Checking the widget alone would miss a button that is disabled but
    // painted as active.
    EXPECT_FALSE(std::get<OPrimaryButtonStyle>(view->cleanButton()->buttonStyle()).enabled);
    // Ticks the group again, since with nothing selected the clean button is disabled and the
    // click further down would do nothing.
    s->setGroup("g", true);

    // Cleaning: no dialog for the Trash; the list freezes and the bar shows the indicator.
    std::promise<void> release;
    // Set before the click so that the clean finds the gate closed and the session stays in its
    // cleaning phase while the frozen list and the indicator are checked.
    rig.engineGate = release.get_future().share();
    QTest::mouseClick(view->cleanButton(), Qt::LeftButton);
    EXPECT_EQ(view->confirmDialog(), nullptr);
    ASSERT_EQ(s->phase().kind, Kind::cleaning);
    EXPECT_EQ(view->current()->objectName(), "resultsView");
    EXPECT_FALSE(view->list()->interactive());
    EXPECT_FALSE(view->cleanButton()->isVisible());
    EXPECT_TRUE(view->cleaningIndicator()->isVisible());
    EXPECT_FALSE(view->header()->rescanButton()->isEnabled());
    // Waits until the engine has been entered before opening its gate, which shows that the click
    // led to a real run and not just to a phase change.
    rig.engineEntered.get_future().wait();
    release.set_value();

    // Finished: the completion panel, then a partial undo raises the alert.
    ASSERT_TRUE(waitUntil([&] { return s->phase().kind == Kind::finished; }));
    auto* done = qobject_cast<TaskCompletionView*>(view->current());
    // qobject_cast gives null for another view type. The ASSERT ends the test there, before the
    // panel is dereferenced below.
    ASSERT_NE(done, nullptr);
    EXPECT_EQ(done->headline(), q("已释放 2.5 MB"));
    shoot(view.get(), "cleaning-session-finished.png");
    EXPECT_EQ(find<OLabel>(done, "completionDetail")->text(), q("清理了 2 项"));
    ASSERT_NE(done->secondaryButton(), nullptr);
    EXPECT_EQ(done->secondaryButton()->text(), q("撤销"));
    QTest::mouseClick(done->secondaryButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return view->undoFailedAlert() != nullptr; }));
    auto* alert = view->undoFailedAlert();
    EXPECT_EQ(alert->title(), q("部分项目未能恢复"));
    EXPECT_EQ(alert->text(), q("1 项已放回原位\n"
                               "1 项仍在废纸篓中，但无法自动放回原位（可能文件被移动或所在卷已卸载），可在废纸篓中手动找回\n"
                               "· b"));
    // "好" is the default; showing the Trash is only offered beside it.
    EXPECT_TRUE(find<QAbstractButton>(alert, "revealInTrash"));
    QTest::mouseClick(alert->okButton(), Qt::LeftButton);
    // Confirming the alert clears the failed items within the click, while the alert object itself
    // may go a little later. That is why the next line waits and this one does not.
    EXPECT_TRUE(s->undoFailedItems().empty());
    ASSERT_TRUE(waitUntil([&] { return view->undoFailedAlert() == nullptr; }));

    // Done returns to the idle content.
    auto* finished = qobject_cast<TaskCompletionView*>(view->current());
    // The panel is looked up again instead of using `done`, so the test does not rely on the same
    // object surviving the undo.
    ASSERT_NE(finished, nullptr);
    QTest::mouseClick(finished->doneButton(), Qt::LeftButton);
    EXPECT_EQ(s->phase().kind, Kind::idle);
    EXPECT_EQ(view->current()->objectName(), "idleContent");
}

TEST_F(ScaffoldTest, ConfirmationWordingFollowsTheIntentAndNamesWhatGoesForGood) {
    // `ordinary` counts plain items. `admin` or `inTrash` adds one special item, and no case sets
    // both. The number on the button is their sum: 2 ordinary and 1 special give 3. `names` says
    // whether the message is checked for ending in the special item's name; false merely skips
    // that check.
    struct Case {
        const char* name;
        DeleteIntent intent;
        int ordinary;
        bool admin, inTrash;
        const char* subtitle;
        const char* title;
        const char* button;
        const char* message;
        bool names;
    };
    // With the trash intent a dialog appears because one item would be lost for good, and it names
    // that item. With the permanent intent the wording is the same whether or not an administrator
    // item is present, apart from the count: 5 in one case, 1 + 1 = 2 in the other.
    const std::vector<Case> cases{
        {"trash with an administrator item", DeleteIntent::trash, 2, true, false, "普通项目移入废纸篓；管理员项目将彻底删除",
         "确认清理管理员项目？", "确认清理 3 项",
         "管理员权限项目会经特权助手永久删除，无法从废纸篓恢复；普通项目仍会移入废纸篓。", true},
        {"trash with an item already in the Trash", DeleteIntent::trash, 2, false, true,
         "已在废纸篓中的项目将彻底删除，其余移入废纸篓", "确认彻底删除？", "确认清理 3 项",
         "这些项目将被永久删除，无法从废纸篓恢复。", true},
        {"permanent", DeleteIntent::permanent, 5, false, false, "将彻底删除（不可恢复）", "确认彻底删除？",
         "彻底删除 5 项（不可恢复）", "这些项目将被永久删除，无法从废纸篓恢复。", false},
        {"permanent with an administrator item", DeleteIntent::permanent, 1, true, false, "将彻底删除（不可恢复）",
         "确认彻底删除？", "彻底删除 2 项（不可恢复）", "这些项目将被永久删除，无法从废纸篓恢复。", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A rig for each case: `plans` must start empty for the check after cancelling, and a path
        // put in `inTrash` must not leak into the next case.
        auto local = Rig::make();
        std::vector<CleanableItem> items;
        for (int i = 0; i < c.ordinary; ++i) items.push_back(item("/home/u/o" + std::to_string(i), 10));
        if (c.admin || c.inTrash) {
            auto special =
                item(c.admin ? "/opt/系统 项目" : "/home/u/.local/share/Trash/files/旧 文件", 10, SafetyLevel::safe, c.admin);
            // Ticked explicitly so that the special item is part of the selection whatever its
            // default. It is appended last, which is what items.back() relies on when the message
            // is checked.
            special.isSelected = true;
            if (c.inTrash) local->inTrash.insert(special.url.string());
            items.push_back(special);
        }
        auto s = local->session(providerOf({group("g", items)}), c.intent);
        ASSERT_TRUE(scanned(*s));
        // The view is created after the scan here, so it has to build the results page from the
        // phase the session is already in, without seeing the change happen.
        auto view = scaffold(s);
        EXPECT_EQ(view->actionSubtitleLabel()->text(), q(c.subtitle));
        QTest::mouseClick(view->cleanButton(), Qt::LeftButton);
        auto* box = view->confirmDialog();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->title(), q(c.title));
        EXPECT_EQ(find<QAbstractButton>(box, "confirmClean")->text(), q(c.button));
        EXPECT_EQ(find<QAbstractButton>(box, "cancelClean")->text(), q("取消"));
        // Compared as a prefix because names may follow the fixed text. The end of the message is
        // checked separately for the cases that name an item.
        EXPECT_TRUE(box->message().startsWith(q(c.message))) << box->message().toStdString();
        if (c.names) {
            EXPECT_TRUE(box->message().endsWith(QString::fromStdString(items.back().displayName)));
        }
        // "取消" cleans nothing and leaves everything as it was.
        find<QAbstractButton>(box, "cancelClean")->click();
        EXPECT_EQ(s->phase().kind, Kind::results);
        EXPECT_TRUE(local->plans.empty());
        // Every item of the case was ticked, so an unchanged selection equals the number of items.
        EXPECT_EQ(s->selectedCount(), static_cast<std::int64_t>(items.size()));
        // The destructive button cleans.
        QTest::mouseClick(view->cleanButton(), Qt::LeftButton);
        // The dialog is fetched anew for the second click, since `box` belongs to the one that was
        // just cancelled.
        ASSERT_TRUE(waitUntil([&] { return view->confirmDialog() != nullptr; }));
        find<QAbstractButton>(view->confirmDialog(), "confirmClean")->click();
        ASSERT_TRUE(waitUntil([&] { return s->phase().kind == Kind::finished; }));
        EXPECT_FALSE(local->plans.empty());
    }
}

TEST_F(ScaffoldTest, FailedEmptyAndWarningViews) {
    // An empty result without disk access counts as a failure and not as "nothing found": the view
    // shows the lock and offers the permission check beside the retry.
    rig.fullDiskAccess = false;
    auto s = rig.session(providerOf({}));
    auto view = scaffold(s);
    ASSERT_TRUE(scanned(*s));
    ASSERT_EQ(view->current()->objectName(), "failedView");
    // The accessible name carries the icon's name, which lets the test tell the two failure
    // pictures apart without comparing pixels.
    EXPECT_EQ(find<QWidget>(view->current(), "failedState")->accessibleName(), "lock.shield");
    auto buttons = view->current()->findChildren<OButton*>();
    ASSERT_EQ(buttons.size(), 2);
    EXPECT_EQ(buttons[0]->text(), oLoc(q("检查文件夹访问权限")));
    EXPECT_EQ(buttons[1]->text(), q("重试"));

    // Disk access is still off here, yet a scan that reports an error shows the plain error icon
    // and just the retry button. An explicit error therefore takes precedence over the permission
    // hint.
    auto failing = rig.session(
        [](const ProgressCallback&, std::stop_token) -> Expected<std::vector<ScanResult>> { return DomainError{"磁盘不可读"}; });
    auto failed = scaffold(failing);
    ASSERT_TRUE(scanned(*failing));
    EXPECT_EQ(find<QWidget>(failed->current(), "failedState")->accessibleName(), "exclamationmark.triangle");
    buttons = failed->current()->findChildren<OButton*>();
    ASSERT_EQ(buttons.size(), 1);
    EXPECT_EQ(buttons[0]->text(), q("重试"));

    // The same empty result with disk access granted leads to the empty view, and a post-scan
    // warning does not turn it into a failure.
    rig.fullDiskAccess = true;
    auto empty = rig.session(providerOf({}));
    auto emptyView = scaffold(empty);
    empty->setPostScanWarning([] { return std::optional<std::string>("部分模块扫描失败"); });
    ASSERT_TRUE(scanned(*empty));
    EXPECT_EQ(emptyView->current()->objectName(), "emptyView");
    EXPECT_EQ(find<OButton>(emptyView->current(), "rescan")->text(), q("重新扫描"));

    // A warning without a permission issue: the banner, without its button.
    auto warned = rig.session(providerOf({group("g", {item("/home/u/a", 1)})}));
    // Set before the scan runs, so that the warning is there when the results arrive.
    warned->setPostScanWarning([] { return std::optional<std::string>("部分模块扫描失败"); });
    auto warnedView = scaffold(warned);
    ASSERT_TRUE(scanned(*warned));
    EXPECT_TRUE(warnedView->warningBanner()->isVisible());
    EXPECT_EQ(find<OLabel>(warnedView->warningBanner(), "warningText")->text(), q("部分模块扫描失败"));
    EXPECT_FALSE(find<QWidget>(warnedView->warningBanner(), "bannerFullDiskAccess")->isVisible());
}

TEST(ResultGroupRules, SortCapShowAllAndGallery) {
    // Equal sizes keep the group's order; larger first.
    auto g = group("g", {item("/a", 5), item("/b", 9), item("/c", 5), item("/d", 12)});
    // Returns indices into the group, not items. The sizes are 5, 9, 5, 12, so index 3 comes
    // first, then 1, and the two fives keep their order as 0, 2. An unstable sort could swap those
    // two.
    EXPECT_EQ(ResultGroupRules::sortedItems(g), (std::vector<std::size_t>{3, 1, 0, 2}));

    // The cap is 80 rows. Exactly 80 items need no extra row, 81 hide one. With 100 items 20 are
    // hidden, 5 of them unticked, so the text counts 15 that would be cleaned unseen.
    struct Cap {
        int items;
        int unselectedHidden; // of the items past the cap
        bool row;
        const char* text;
    };
    for (const auto& c : std::vector<Cap>{{80, 0, false, ""},
                                          {81, 0, true, "显示全部 81 项（其余 1 项已勾选，将一并清理）"},
                                          {100, 5, true, "显示全部 100 项（其余 15 项已勾选，将一并清理）"}}) {
        SCOPED_TRACE(c.items);
        std::vector<CleanableItem> items;
        for (int i = 0; i < c.items; ++i) {
            // Sizes fall with the index, so the sorted order equals the creation order and the
            // hidden items are exactly those from index 80 on. The selection below can therefore
            // be set by index: with 5 unticked, 80 to 84 are off and 85 to 99 stay on.
            auto it = item("/f" + std::to_string(i), 1000 - i);
            it.isSelected = !(i >= 80 && i < 80 + c.unselectedHidden);
            items.push_back(it);
        }
        auto big = group("big", items);
        const auto sorted = ResultGroupRules::sortedItems(big);
        EXPECT_EQ(ResultGroupRules::shownCount(sorted.size(), false), std::min<std::size_t>(80, c.items));
        EXPECT_EQ(ResultGroupRules::showAllText(big, sorted, false), c.text);
        // Once the group shows everything there is no row left to offer, hence the empty text.
        EXPECT_EQ(ResultGroupRules::showAllText(big, sorted, true), "");
        EXPECT_EQ(ResultGroupRules::shownCount(sorted.size(), true), static_cast<std::size_t>(c.items));
    }

    struct Visual {
        std::vector<std::string> paths;
        bool visual;
    };
    // Two pictures out of four are enough for a gallery, one out of three is not. The path with a
    // trailing slash does not count as a picture despite its .jpg; if it did, one out of two would
    // reach the half and the group would turn visual. An empty group is not visual.
    for (const auto& v : std::vector<Visual>{{{"/a.jpg", "/b.png", "/c.txt", "/d.doc"}, true},
                                             {{"/a.jpg", "/b.txt", "/c.txt"}, false},
                                             {{"/photos.jpg/", "/b.txt"}, false},
                                             {{}, false}}) {
        std::vector<CleanableItem> items;
        for (const auto& p : v.paths) items.push_back(item(p, 1));
        EXPECT_EQ(ResultGroupRules::isVisualGroup(group("v", items)), v.visual) << v.paths.size();
    }
}

TEST_F(ScaffoldTest, GroupCardsExpandCapAndOnlyTheCheckBoxTicks) {
    std::vector<CleanableItem> many;
    // Sizes rise with the index, so the last file created, f80 with 1080 bytes, must end up in row
    // 0. The .log names keep the group a list of rows instead of a gallery.
    for (int i = 0; i < 81; ++i) many.push_back(item("/home/u/big/f" + std::to_string(i) + ".log", 1000 + i));
    auto s = rig.session(providerOf({group("big", many), group("small", {item("/home/u/s.log", 1)})}));
    ASSERT_TRUE(scanned(*s));
    auto view = scaffold(s);
    auto* list = view->list();
    EXPECT_FALSE(list->rowRect(0, 0)); // collapsed
    // The rectangles the list hands out are in viewport coordinates, so the clicks go to the
    // viewport and not to the list widget.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->expandButtonRect(0)->center());
    ASSERT_TRUE(list->isExpanded("big"));
    // Rows 0 to 79 have a rectangle and row 80 has none until "show all" is used: 81 items against
    // the cap of 80.
    EXPECT_TRUE(list->rowRect(0, 79));
    EXPECT_FALSE(list->rowRect(0, 80));
    EXPECT_EQ(list->showAllText(0), q("显示全部 81 项（其余 1 项已勾选，将一并清理）"));
    EXPECT_EQ(list->itemAt(0, 0)->size, 1080); // largest first

    // A click on the row ticks nothing; on its check box it does.
    const auto row = *list->rowRect(0, 0);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(row.center().x(), row.center().y()));
    EXPECT_TRUE(list->itemAt(0, 0)->isSelected);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->rowCheckboxRect(0, 0)->center());
    EXPECT_FALSE(list->itemAt(0, 0)->isSelected);
    // 81 files in the big group and 1 in the small one make 82; one box has just been cleared.
    EXPECT_EQ(view->actionTitle()->text(), q("已选 81 项"));

    // The group box asks for the whole group: partly selected → all.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->groupCheckboxRect(0)->center());
    EXPECT_TRUE(ModuleSessionViewModel::groupSelectionState(s->groups()[0]));

    // The "show all" row lies below 80 rows, far outside the window. Scrolling to the last entry
    // brings it into the viewport, where a click can reach it.
    list->scrollToEntry(list->layout().entries.size() - 1);
    const auto showAll = list->showAllRect(0);
    ASSERT_TRUE(showAll);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, showAll->center());
    EXPECT_TRUE(list->rowRect(0, 80));
    EXPECT_FALSE(list->showAllRect(0));
    // Closing and reopening the group must not bring the cap back: the choice to show everything
    // outlasts the collapse.
    list->setExpanded("big", false);
    list->setExpanded("big", true);
    EXPECT_TRUE(list->rowRect(0, 80)); // show all stays

    // The menu: preview, reveal, then ignore.
    std::unique_ptr<QMenu> menu(list->makeItemMenu(0, 3, nullptr));
    const auto actions = menu->actions();
    // The separator is an action too, so three commands make four entries and the ignore command
    // sits at index 3.
    ASSERT_EQ(actions.size(), 4);
    EXPECT_EQ(actions[0]->text(), q("快速查看"));
    EXPECT_EQ(actions[1]->text(), oLoc(q("在文件管理器中显示")));
    EXPECT_TRUE(actions[2]->isSeparator());
    EXPECT_EQ(actions[3]->text(), q("永不清理此项"));
    // Remembered before anything is triggered. Ignoring removes the item from the list, after
    // which the same row would name a different file.
    const std::string path = list->itemAt(0, 3)->url.string();
    actions[0]->trigger();
    actions[1]->trigger();
    EXPECT_EQ(previewed, std::vector<std::string>{path});
    EXPECT_EQ(revealed, std::vector<std::string>{path});
    actions[3]->trigger();
    EXPECT_EQ(rig.ignored.count(path), 1u);
    // The ignored item leaves the session at once, without a rescan: 82 becomes 81.
    EXPECT_EQ(s->totalItemCount(), 81);
}

// Fractions outside 0 to 1 are clamped before they are shown, so -0.2 reads 0% and 1.3 reads 100%.
// Halves round up: 0.125 is 12.5 and shows 13%, the same as 0.126.
TEST(ScanningAndCompletion, PercentCountUpAndCompletionTexts) {
    for (const auto& [fraction, text] : std::vector<std::pair<double, const char*>>{
             {-0.2, "0%"}, {0, "0%"}, {0.5, "50%"}, {0.126, "13%"}, {0.125, "13%"}, {1.3, "100%"}})
        EXPECT_EQ(ScanningIndicator::percentText(fraction), q(text)) << fraction;
    // The count-up slows towards its end: at half time 1 - 0.5³ = 0.875 of the way is done, so
    // 1000 stands at 875. Progress past 1 stays at the target and does not overshoot.
    EXPECT_EQ(TaskCompletionView::countValue(1000, 0.5), 875);
    EXPECT_EQ(TaskCompletionView::countValue(1000, 0), 0);
    EXPECT_EQ(TaskCompletionView::countValue(1000, 1.2), 1000);
    EXPECT_EQ(TaskCompletionView::countValue(0, 0.3), 0);

    // Three items cleaned, zero bytes freed, two skipped and nothing restorable. The skipped
    // entries show up as a second part of the detail text.
    CleaningReport report{3, 0, {{"/a", "x"}, {"/b", "y"}}, {}};
    EXPECT_EQ(CompletionView::detail(report), q("清理了 3 项 · 2 项被跳过"));
    // make() gets no parent widget here, so the unique_ptr has to own the panel.
    std::unique_ptr<TaskCompletionView> permanent(CompletionView::make(
        report, DeleteIntent::permanent, [] {}, [] {}));
    EXPECT_EQ(permanent->secondaryButton(), nullptr);
    EXPECT_EQ(permanent->headline(), q("已释放 0 B")); // nothing to count
    // With something restorable and the trash intent, the second button appears. The permanent
    // panel above had neither and must not offer an undo.
    report.restorable.push_back({"/a", "/t/a"});
    std::unique_ptr<TaskCompletionView> trash(CompletionView::make(
        report, DeleteIntent::trash, [] {}, [] {}));
    ASSERT_NE(trash->secondaryButton(), nullptr);
    EXPECT_EQ(trash->doneButton()->text(), q("完成"));
    // A Button with an empty second member and a missing one both leave their accessor null, so
    // code that uses these accessors must check them before it dereferences.
    std::unique_ptr<TaskCompletionView> bare(new TaskCompletionView(
        5, [](std::int64_t) { return QString(); }, "", TaskCompletionView::Button{"x", {}}, std::nullopt));
    EXPECT_EQ(bare->secondaryButton(), nullptr);
    EXPECT_EQ(bare->doneButton(), nullptr);
}

// Gives the preview files that would do something if opened, and detects it in two ways: the
// script would create `marker`, and a request to the desktop would land in `recorder`. Both must
// remain untouched.
TEST(ItemPreview, ShowsLaunchersAndScriptsAsTextAndNeverRunsThem) {
    TempDir dir;
    const auto marker = dir / "ran";
    const auto script = dir / "清理 脚本.sh";
    std::ofstream(script) << "#!/bin/sh\ntouch '" << marker.string() << "'\n";
    // The script and the launcher get the execute bit, so a missing permission cannot be the
    // reason why nothing ran.
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    const auto launcher = dir / "app.desktop";
    std::ofstream(launcher) << "[Desktop Entry]\nType=Application\nExec=/bin/sh " << script.string() << "\n";
    std::filesystem::permissions(launcher, std::filesystem::perms::owner_all);
    const auto binary = dir / "blob.bin";
    // The literal is split because E is a hexadecimal digit and would be swallowed by the \x
    // escape. The length 7 is passed explicitly, since the plain constructor would stop at the
    // first NUL and drop the last three bytes.
    std::ofstream(binary) << std::string("\x7f"
                                         "ELF\0\0\0",
                                         7);
    // A FIFO named like a picture would block a reader that opens it plainly.
    const auto fifo = dir / "photo.png";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A picture wider than the decoded bound arrives scaled to the preview.
    const auto wide = dir / "wide.png";
    QImage strip(3200, 200, QImage::Format_Grayscale8);
    strip.fill(128);
    ASSERT_TRUE(strip.save(QString::fromStdString(wide.string())));

    // Whatever the desktop would be asked to open lands in this browser's source instead.
    QTextBrowser recorder;
    // Qt calls the named slot on the given object in place of opening a URL of that scheme, so an
    // openUrl() call would become visible as the browser's source.
    for (const char* scheme : {"file", "application", "exec"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &recorder, "setSource");
    // The kind of content follows from what the file is and not from its name: the FIFO called
    // photo.png gets a summary, as do the binary and the folder.
    for (const auto& [path, content] :
         std::vector<std::pair<std::filesystem::path, ItemPreview::Content>>{{script, ItemPreview::Content::text},
                                                                             {launcher, ItemPreview::Content::text},
                                                                             {binary, ItemPreview::Content::summary},
                                                                             {fifo, ItemPreview::Content::summary},
                                                                             {wide, ItemPreview::Content::picture},
                                                                             {dir.path(), ItemPreview::Content::summary}}) {
        SCOPED_TRACE(path.string());
        // A QPointer, because the window can delete itself after closing; it then turns null
        // instead of dangling.
        QPointer<ItemPreview> window = ItemPreview::show(path);
        ASSERT_TRUE(window);
        // qWaitFor keeps the event loop running while it polls, which the window needs in order to
        // take over the finished load.
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->content() != ItemPreview::Content::loading; }, 20000));
        EXPECT_EQ(window->content(), content);
        if (content == ItemPreview::Content::picture) {
            auto* picture = window->findChild<QLabel*>(QStringLiteral("previewPicture"));
            ASSERT_TRUE(picture);
            // Scaled to a width of 720 with the proportions kept: 720 / 3200 = 0.225, and 200 *
            // 0.225 = 45.
            EXPECT_EQ(picture->pixmap().size(), QSize(720, 45));
            EXPECT_FALSE(window->findChild<QLabel*>(QStringLiteral("previewPlaceholder")));
        }
        if (content == ItemPreview::Content::text) {
            // Seeing the first line of the file shows that its contents were read as text and not
            // interpreted.
            EXPECT_TRUE(window->text().startsWith(path == script ? "#!/bin/sh" : "[Desktop Entry]"));
        }
        window->close();
    }
    // Gives anything still queued a chance to run while the handlers are installed, so that a late
    // request to open something would be recorded before the check.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    // The handlers point at a local object. They have to be removed before it goes out of scope,
    // or later URL requests would be sent to it.
    for (const char* scheme : {"file", "application", "exec"}) QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    EXPECT_TRUE(recorder.source().isEmpty());
    EXPECT_FALSE(std::filesystem::exists(marker));
}

// The picture is decoded on a worker: the window is there at once with a placeholder, and one
// closed before the decode ends takes its result with it (the decode stops at its next read).
TEST(ItemPreview, DecodesOffTheGuiThreadAndDropsTheResultOfAClosedWindow) {
    TempDir dir;
    const auto file = dir / "wide.png";
    QImage strip(3200, 200, QImage::Format_Grayscale8);
    strip.fill(64);
    ASSERT_TRUE(strip.save(QString::fromStdString(file.string())));

    QPointer<ItemPreview> open = ItemPreview::show(file);
    // show() returns before the decode is done, and no events are processed in between, so the
    // window must still be in its loading state.
    EXPECT_EQ(open->content(), ItemPreview::Content::loading);
    EXPECT_TRUE(open->findChild<QLabel*>(QStringLiteral("previewPlaceholder")));
    QPointer<ItemPreview> closed = ItemPreview::show(file);
    closed->close();
    // Closing posts a deferred delete, which processEvents() would not deliver from here. Sending
    // those events explicitly destroys the window now, while its decode may still be running.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(closed.isNull());
    // The first window must finish normally, although another decode of the same file was dropped.
    ASSERT_TRUE(QTest::qWaitFor([&] { return open->content() != ItemPreview::Content::loading; }, 20000));
    EXPECT_EQ(open->content(), ItemPreview::Content::picture);
    open->close();
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();

    // A stop asked for before the decode: nothing is read.
    std::stop_source stop;
    stop.request_stop();
    EXPECT_EQ(ItemPreview::load(file, false, stop.get_token()).content, ItemPreview::Content::summary);
    // A default stop token can't be stopped. The same file now yields a picture, which shows that
    // the summary above came from the stop request and not from the file.
    EXPECT_EQ(ItemPreview::load(file, false, {}).content, ItemPreview::Content::picture);
}

// Esc and Space close the preview, also while its text view has the focus; other keys do not.
TEST(ItemPreview, EscOrSpaceClosesItWhereverTheFocusIs) {
    TempDir dir;
    const auto text = dir / "notes.txt";
    std::ofstream(text) << "some words\n";
    const auto blob = dir / "blob.bin";
    // The length is given because the data starts with a NUL; without it the file would be empty.
    std::ofstream(blob) << std::string("\0\1\2", 3);
    struct Case {
        std::filesystem::path item;
        Qt::Key key;
        bool closes;
    };
    // Both kinds of window are covered, with and without a text view, and each gets one key that
    // must leave it open.
    const Case cases[] = {
        {text, Qt::Key_Escape, true}, {text, Qt::Key_Space, true}, {text, Qt::Key_A, false},
        {blob, Qt::Key_Escape, true}, {blob, Qt::Key_Space, true}, {blob, Qt::Key_Down, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item.string() + " key " + std::to_string(c.key));
        QPointer<ItemPreview> window = ItemPreview::show(c.item);
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->content() != ItemPreview::Content::loading; }, 20000));
        QWidget* target = window;
        if (c.item == text) {
            // The key goes to the text view itself. A text view handles keys of its own, so this
            // shows that the window gets hold of Esc and Space even then.
            target = window->findChild<QWidget*>(QStringLiteral("previewText"));
            ASSERT_TRUE(target);
        }
        QTest::keyClick(target, c.key);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(window.isNull(), c.closes);
        // After a key that must not close it, the window is still there. It is closed and its
        // deferred delete delivered, so the next case starts without a leftover window.
        if (window) window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(ScaffoldTest, ScreenshotsOfALargeSessionInLightAndDark) {
    rig.fullDiskAccess = false; // shows the warning banner too
    // 40 groups of 125 items. An opened group exceeds the cap of 80, which gives the picture its
    // "show all" row.
    auto s = rig.session(providerOf(largeResults(40, 5000)));
    ASSERT_TRUE(scanned(*s));
    ASSERT_EQ(s->totalItemCount(), 5000);
    auto view = scaffold(s);
    view->resize(1000, 760);
    auto* list = view->list();
    list->setExpanded(s->groups()[1].id, true);
    // Unlike the untouched groups around it, this one gets a single toggled item, so the picture
    // also shows a changed selection inside an open card.
    s->toggleItem(s->groups()[1].id, list->itemAt(1, 2)->id);
    // The last rows of the expanded card, its "show all" row and the collapsed cards after it.
    std::size_t showAll = 0;
    // Zero doubles as "not found". That works because a "show all" row follows the rows of its
    // group and so cannot be the first entry.
    for (std::size_t i = 0; i < list->layout().entries.size(); ++i)
        if (list->layout().entries[i].kind == ResultListLayout::Kind::showAll) showAll = i;
    ASSERT_GT(showAll, 0u);
    // Starts six entries earlier, so that rows from before the "show all" row are in the picture
    // as well.
    list->scrollToEntry(showAll - 6);
    const std::filesystem::path out = ovra::test::artifactsDir().toStdString();
    for (const auto& [scheme, name] :
         {std::pair{"light", "cleaning-session-5000-light.png"}, std::pair{"dark", "cleaning-session-5000-dark.png"}}) {
        setScheme(view.get(), scheme);
        const QImage shot = view->grab().toImage();
        ASSERT_TRUE(shot.save(QString::fromStdString((out / name).string())));
        // A grabbed picture is measured in device pixels, so this equals the widget's width at a
        // device pixel ratio of 1.
        EXPECT_EQ(shot.width(), 1000);
    }
}

TEST_F(ScaffoldTest, APhaseChangeCrossfadesAndReduceMotionSkipsIt) {
    // Holds the scan back for the whole crossfade. Otherwise the results could arrive half way and
    // start a second phase change during the one being measured.
    std::promise<void> go;
    std::shared_future<void> gate = go.get_future().share();
    auto results = providerOf({group("g", {item("/home/u/a", 2'000'000)})});
    auto s = rig.session([&](const ProgressCallback& p, std::stop_token t) -> Expected<std::vector<ScanResult>> {
        gate.wait();
        return results(p, t);
    });
    auto view = scaffold(s);
    QApplication::processEvents();
    OMotion::setReduceMotion(false);
    const double t0 = 7000;
    // From here the animation time stands still and moves when the test says so, which makes the
    // progress values exact whatever the machine's speed.
    OFrameClock::pin(t0);
    // The pin is global, and a failing ASSERT returns from the test early. Releasing it in a
    // destructor covers that way out too, so later tests get a running clock.
    struct Unpin {
        ~Unpin() { OFrameClock::pin(std::nullopt); }
    } unpin;
    // Plays one frame at time t. The clock has to move before the ticker is kicked, and deferred
    // deletes are delivered last so that a finished ghost is really gone. leavingPhase() is null
    // once no fade is running, hence the guard.
    const auto frameAt = [&](double t) {
        OFrameClock::pin(t);
        if (auto* g = view->leavingPhase()) g->ticker()->kick();
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };

    s->start(); // idle -> scanning
    // Held by QPointer, because the ghost is deleted when the fade ends and the test later
    // compares this pointer with null.
    QPointer<OGhost> ghost = view->leavingPhase();
    ASSERT_NE(ghost, nullptr);
    EXPECT_EQ(ghost->geometry(), view->current()->geometry());
    EXPECT_DOUBLE_EQ(ghost->progress(), 0);
    // The fade lasts 0.35 s, so 0.175 s is its middle, where a symmetric ease-in-out curve passes
    // through exactly 0.5.
    frameAt(t0 + 0.175);
    EXPECT_NEAR(ghost->progress(), 0.5, 1e-6) << "ease-in-out: half way at half time";
    // The new view is live under the snapshot: nothing draws it through an opacity effect,
    // which would render all of it again on every frame of the fade.
    for (const QWidget* w = view->current(); w; w = w->parentWidget()) {
        const auto* fade = qobject_cast<const QGraphicsOpacityEffect*>(w->graphicsEffect());
        EXPECT_TRUE(!fade || !fade->isEnabled()) << w->metaObject()->className();
    }
    frameAt(t0 + 0.35);
    // A second pass at the same time gives any clean-up queued by the first one more round of
    // events.
    frameAt(t0 + 0.35);
    EXPECT_EQ(ghost, nullptr) << "settled: the snapshot is gone";

    // With reduce motion on, a change lands at once.
    OMotion::setReduceMotion(true);
    go.set_value();
    ASSERT_TRUE(waitUntil([&] { return s->phase().kind == Kind::results; }));
    EXPECT_EQ(view->current()->objectName(), "resultsView");
    // No ghost is left behind by the change to the results, so nothing covers the new view even
    // for a frame.
    EXPECT_EQ(view->leavingPhase(), nullptr);
}

// Copies of one picture in a gallery: each tile names the folder it lies in (the home as "~",
// a long folder shortened in the middle to the tile), and its tooltip is the full path.
TEST_F(ScaffoldTest, TilesNameTheFoldersTheirCopiesLieIn) {
    const std::string home = homeFolder().string();
    // Deliberately far too long for a tile, to force the shortening in the middle.
    const std::string deep = home + "/图片/2019 夏天在海边拍的照片/原始文件/未整理的相机导入";
    const std::vector<std::string> copies{home + "/图片/2024/DSC_0002.png", home + "/下载/DSC_0002.png", deep + "/DSC_0002.png",
                                          "/media/usb/DCIM/DSC_0002.png"};
    std::vector<CleanableItem> same;
    for (const auto& path : copies) same.push_back(item(path, 2'000'000));
    // Beside them, how a Trash item reads: under its original name, where it came from and when.
    auto trashed = item(home + "/.local/share/Trash/files/报告.2", 3'000'000);
    trashed.displayName = "报告";
    trashed.detail = "~/文档/2024 · 删除于 2026/12/10 14:03"; // as the scan writes it in zh-Hans
    auto s = rig.session(providerOf({group("dup", same), group("trash", {trashed})}));
    ASSERT_TRUE(scanned(*s));
    auto view = scaffold(s);
    view->resize(1000, 760);
    auto* list = view->list();
    list->setExpanded("dup", true);
    list->setExpanded("trash", true);

    // Text is measured in the font called nano, and the folder must fit into 100 px. Widths depend
    // on the fonts installed, so the test bounds the width instead of expecting a fixed shortened
    // string.
    const QFontMetricsF nano(OFont::nano.font());
    QStringList folders;
    for (std::size_t i = 0; i < copies.size(); ++i) {
        const auto words = list->tileTexts(0, i);
        ASSERT_TRUE(words);
        EXPECT_EQ(words->name, q("DSC_0002.png"));
        EXPECT_EQ(words->toolTip, QString::fromStdString(copies[i]));
        EXPECT_LE(nano.horizontalAdvance(words->folder), 100);
        folders << words->folder;
    }
    EXPECT_EQ(folders[0], q("~/图片/2024"));
    EXPECT_EQ(folders[1], q("~/下载"));
    // Where the cut falls depends on the font. What must hold is that the start with "~/", an
    // ellipsis and the end of the last folder's name survive.
    EXPECT_TRUE(folders[2].startsWith(q("~/")) && folders[2].contains(QChar(0x2026)) && folders[2].endsWith(q("导入")))
        << folders[2].toStdString();
    EXPECT_EQ(folders[3], q("/media/usb/DCIM"));

    // Looked at in both languages, light and dark.
    const std::filesystem::path out = ovra::test::artifactsDir().toStdString();
    for (const OLang lang : {OLang::zhHans, OLang::en}) {
        // The language is a global setting, restored after the loop because other tests compare
        // Chinese texts.
        OLocale::setCurrent(lang);
        list->update();
        for (const char* scheme : {"light", "dark"}) {
            setScheme(view.get(), scheme);
            const auto name = "tiles-and-trash-" + std::string(OLang(lang).id()) + "-" + scheme + ".png";
            EXPECT_TRUE(view->grab().toImage().save(QString::fromStdString((out / name).string())));
        }
    }
    OLocale::setCurrent(OLang::zhHans);
}

// One item of a group ticked (the installed app itself among its leftovers): the group's box is
// mixed, open or closed, in a session of each kind, and the counts take that item in.
TEST_F(ScaffoldTest, APartlySelectedGroupShowsPartlySelectedOpenOrClosed) {
    // `button` is null where a clean does not ask first, and the wording check is then skipped.
    // `module` is just a label for failure messages.
    const struct {
        const char* module;
        DeleteIntent intent;
        bool keepsOneCopy;
        const char* button; // the confirmation's button, where a clean asks first
    } cases[] = {
        {"smart scan", DeleteIntent::trash, false, nullptr},
        {"permanent intent", DeleteIntent::permanent, false, "彻底删除 1 项（不可恢复）"},
        {"duplicates", DeleteIntent::trash, true, nullptr},
    };
    for (const auto& c : cases) {
        auto app = item("/home/u/Applications/NotesApp-3.1-x86_64.AppImage", 90'000'000, SafetyLevel::caution);
        auto other = item("/home/u/Downloads/NotesApp-3.0-x86_64.AppImage", 80'000'000);
        auto third = item("/home/u/Downloads/Tool-1.0.AppImage", 70'000'000);
        app.isSelected = true;
        other.isSelected = third.isSelected = false;
        // The rig is shared by the cases, unlike in the confirmation test. No clean is started
        // here, so no plans pile up.
        auto s = rig.session(providerOf({group("installers", {app, other, third})}), c.intent);
        s->setKeepsOneCopy(c.keepsOneCopy);
        ASSERT_TRUE(scanned(*s)) << c.module;
        auto view = scaffold(s);
        auto* list = view->list();
        QApplication::processEvents();
        EXPECT_EQ(s->groupCheck(s->groups()[0]), ModuleSessionViewModel::GroupCheck::mixed) << c.module;
        EXPECT_EQ(s->selectedCount(), 1) << c.module;
        EXPECT_EQ(view->actionTitle()->text(), q("已选 1 项")) << c.module;
        if (c.button) {
            // The wording is worked out from the session alone, so it can be checked without
            // opening the dialog.
            EXPECT_EQ(SessionScaffold::confirmation(*s).button, q(c.button)) << c.module;
        }
        // Drawn as ticked (the brand's fill), not as the empty box, with the card closed and open.
        for (const bool open : {false, true}) {
            list->setExpanded("installers", open);
            QApplication::processEvents();
            // Read again after each change, and after events have been processed, since opening
            // the card may move the layout.
            const QRect box = *list->groupCheckboxRect(0);
            const QImage shot = list->viewport()->grab().toImage();
            // Samples a point four pixels inside the left edge at half height. Saturation runs
            // from 0 to 255; a coloured fill lies well above 100, while a white or grey box is
            // close to 0.
            const QColor fill = shot.pixelColor(box.left() + 4, box.top() + box.height() / 2);
            EXPECT_GT(fill.hsvSaturation(), 100) << c.module << (open ? " open" : " closed");
        }
        // A click on the mixed box of a plain session ticks the whole group.
        if (!c.keepsOneCopy) {
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->groupCheckboxRect(0)->center());
            // From mixed, one click goes to fully ticked and not to empty: 1 of 3 becomes 3.
            EXPECT_EQ(s->selectedCount(), 3) << c.module;
        }
    }
}

// A group's info popover opens under its button and whole inside the room it may take, wherever
// the button lies.
TEST(InfoPopoverPlacement, OpensAtItsButtonAndWholeInsideTheRoom) {
    constexpr int g = ResultListParts::kInfoGap;
    const QRect room(0, 28, 1440, 872); // a bar takes the top 28 px
    const QSize size(320, 200);
    struct Case {
        const char* name;
        QRect button, room; // on the screen
        QPoint expected;
    };
    // The x values follow from QRect::center(): a button at 700 with width 16 ends at 715, so its
    // centre is 707, and 707 - 160 = 547 centres a popover 320 wide. Near the left edge 11 - 160
    // is negative and becomes 0. Near the bottom 816 + 200 would pass the room's end at 900, so
    // the popover goes above. In the short room neither side fits, and 300 - 200 = 100 puts it at
    // the bottom, over the button.
    const Case cases[] = {
        {"centred below its button", {700, 300, 16, 16}, room, {707 - 160, 316 + g}},
        {"moved left from the right edge", {1420, 300, 16, 16}, room, {1440 - 320, 316 + g}},
        {"moved right from the left edge", {4, 300, 16, 16}, room, {0, 316 + g}},
        {"above its button near the bottom", {700, 800, 16, 16}, room, {547, 800 - g - 200}},
        // No room either way: the bottom of the room.
        {"a room too short for either side", {700, 150, 16, 16}, QRect(0, 0, 1440, 300), {547, 100}},
        {"the window's own frame as the room", {900, 100, 16, 16}, QRect(200, 50, 800, 600), {200 + 800 - 320, 116 + g}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QRect place = ResultListParts::infoPopover(c.button, size, c.room);
        EXPECT_EQ(place.topLeft(), c.expected);
        EXPECT_EQ(place.size(), size);
        EXPECT_TRUE(c.room.contains(place));
    }
}

namespace {

// Sum of the channel differences, from 0 for equal colours to 765 for black against white. Alpha
// is ignored.
int colourDistance(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

// Whether the list draws its ring round the keyboard's place: the theme's colour on the place's
// outer edge, halfway down its left side.
bool ringAtPlace(ResultListView& list) {
    const auto r = list.placeRect();
    // No place means no ring, which lets callers ask without checking for a place first.
    if (!r) return false;
    const QImage shot = list.viewport()->grab().toImage();
    const QPoint edge(r->left() + 1, r->center().y());
    // A place scrolled out of the viewport gives a point outside the picture, which counts as no
    // ring. The tolerance of 40 leaves room for blending at the edge, and the colour is resolved
    // for the list's own light or dark appearance.
    return shot.valid(edge) && colourDistance(shot.pixelColor(edge), OColor::brand().resolve(OAppearance::isDark(&list))) < 40;
}

} // namespace

// The results list with the keyboard alone: one Tab stop whose ring stands on a header, an item
// or a gallery tile; the arrows walk, open and close; Space ticks as the check boxes do; Return
// opens a header's explanation; a clean takes exactly what was ticked; the completion's buttons
// take the focus.
TEST_F(ScaffoldTest, TheKeyboardWalksOpensTicksAndCleansOneItemOfAClosedGroup) {
    // Six items in three groups: 3 logs, 2 pictures, 1 cache file. The .jpg names make the second
    // group a gallery, and each group's sizes already fall, so display order equals list order.
    auto s = rig.session(providerOf({
        group("logs", {item("/home/u/logs/a.log", 3000), item("/home/u/logs/b.log", 2000), item("/home/u/logs/c.log", 1000)}),
        group("pictures", {item("/home/u/p/one.jpg", 900), item("/home/u/p/two.jpg", 800)}),
        group("caches", {item("/home/u/.cache/x", 500)}),
    }));
    ASSERT_TRUE(scanned(*s));
    auto view = scaffold(s);
    // A widget reports hasFocus() only while its window is the active one, so this has to come
    // before setFocus() is checked.
    QApplication::setActiveWindow(view.get());
    auto* list = view->list();
    using Part = ResultListView::Place::Part;
    using Place = ResultListView::Place;
    EXPECT_EQ(list->focusPolicy() & Qt::TabFocus, Qt::TabFocus);
    EXPECT_FALSE(list->accessibleDescription().isEmpty());

    list->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(list->hasFocus());
    ASSERT_EQ(list->place(), (Place{Part::header, 0}));
    EXPECT_TRUE(ringAtPlace(*list)) << "the first group's header";

    // Everything starts ticked: the keyboard leaves one log file, the second, and nothing else.
    struct Step {
        const char* what;
        Qt::Key key;
        Place place;
        bool logsOpen;
        int selected; // items ticked afterwards
    };
    // Each step starts where the one before ended, so the order is fixed. The selection runs 6,
    // then 4 without the pictures, 3 without the caches, 0 without the logs, and 1 once b.log is
    // ticked again.
    const Step steps[] = {
        {"down to the next header, past the closed group", Qt::Key_Down, {Part::header, 1}, false, 6},
        {"space unticks the pictures", Qt::Key_Space, {Part::header, 1}, false, 4},
        {"down to the last header", Qt::Key_Down, {Part::header, 2}, false, 4},
        {"space unticks the caches", Qt::Key_Space, {Part::header, 2}, false, 3},
        {"the last place stays", Qt::Key_Down, {Part::header, 2}, false, 3},
        {"home", Qt::Key_Home, {Part::header, 0}, false, 3},
        {"space on a whole group unticks it", Qt::Key_Space, {Part::header, 0}, false, 0},
        {"right opens the group", Qt::Key_Right, {Part::header, 0}, true, 0},
        {"right again: its first item", Qt::Key_Right, {Part::item, 0, 0}, true, 0},
        {"down to the second item", Qt::Key_Down, {Part::item, 0, 1}, true, 0},
        {"space ticks it", Qt::Key_Space, {Part::item, 0, 1}, true, 1},
        {"left goes back to the header", Qt::Key_Left, {Part::header, 0}, true, 1},
        {"left closes the group", Qt::Key_Left, {Part::header, 0}, false, 1},
        {"up stays on the first", Qt::Key_Up, {Part::header, 0}, false, 1},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        QTest::keyClick(list, step.key);
        EXPECT_EQ(list->place(), step.place);
        EXPECT_EQ(list->isExpanded("logs"), step.logsOpen);
        EXPECT_EQ(s->selectedCount(), step.selected);
        EXPECT_TRUE(ringAtPlace(*list));
    }
    // The pictures show as tiles: each tile is a place of its own.
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Right);
    QTest::keyClick(list, Qt::Key_Right);
    QTest::keyClick(list, Qt::Key_Down);
    // The first Right opened the group, the second went to the first tile, and Down moved on to
    // the second, so the tiles are walked in item order.
    EXPECT_EQ(list->place(), (Place{Part::item, 1, 1}));
    EXPECT_TRUE(ringAtPlace(*list)) << "a tile";
    shoot(view.get(), "result-list-keyboard-tile.png");
    QTest::keyClick(list, Qt::Key_Left);
    QTest::keyClick(list, Qt::Key_Left);
    QTest::keyClick(list, Qt::Key_Up);
    ASSERT_EQ(list->place(), (Place{Part::header, 0}));
    EXPECT_EQ(s->selectedCount(), 1);
    // The logs group is closed again, yet its ticked item must still be the second one, b.log.
    EXPECT_TRUE(list->itemAt(0, 1)->isSelected);
    shoot(view.get(), "result-list-keyboard-header.png");

    // Return opens the group's explanation; Esc closes it and the list keeps the focus.
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return list->infoPopover() && list->infoPopover()->isVisible(); }));
    QTest::keyClick(list->infoPopover(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !list->infoPopover(); }));
    // The popover was a window of its own; with no window manager here to hand the activation
    // back, the fixture does.
    QApplication::setActiveWindow(view.get());
    EXPECT_TRUE(list->hasFocus());

    // Without the focus, no ring.
    view->cleanButton()->setFocus(Qt::TabFocusReason);
    // The place itself is kept while the button has the focus; it is the drawing of the ring that
    // depends on it.
    EXPECT_FALSE(ringAtPlace(*list));

    // The clean takes the one item ticked, and the completion's undo has the focus.
    QTest::keyClick(view->cleanButton(), Qt::Key_Space);
    // No confirmation comes in between, since the session uses the trash intent with an ordinary
    // item.
    ASSERT_TRUE(waitUntil([&] { return s->phase().kind == Kind::finished; }));
    ASSERT_EQ(rig.plans.size(), 1u);
    // The item came from a closed group, so a clean must go by the ticks and neither take the
    // whole group nor leave it out.
    ASSERT_EQ(rig.plans[0].items.size(), 1u);
    EXPECT_EQ(rig.plans[0].items[0].url, "/home/u/logs/b.log");
    auto* done = qobject_cast<TaskCompletionView*>(view->current());
    ASSERT_NE(done, nullptr);
    ASSERT_NE(done->secondaryButton(), nullptr);
    EXPECT_TRUE(waitUntil([&] { return done->secondaryButton()->hasFocus(); }));
}

// While a clean runs the list walks but ticks and opens nothing, as it takes no clicks.
TEST_F(ScaffoldTest, TheKeyboardChangesNothingWhileACleanRuns) {
    auto s = rig.session(providerOf({group("logs", {item("/home/u/a.log", 3000), item("/home/u/b.log", 2000)}),
                                     group("more", {item("/home/u/c.log", 1000)})}));
    ASSERT_TRUE(scanned(*s));
    auto view = scaffold(s);
    QApplication::setActiveWindow(view.get());
    auto* list = view->list();
    list->setFocus(Qt::TabFocusReason);
    // Set directly, which gives the state the scaffold puts the list in while cleaning, without
    // having to hold an engine run open.
    list->setInteractive(false);
    for (const auto key : {Qt::Key_Space, Qt::Key_Right, Qt::Key_Return}) QTest::keyClick(list, key);
    EXPECT_EQ(s->selectedCount(), 3);
    EXPECT_FALSE(list->isExpanded("logs"));
    EXPECT_EQ(list->infoPopover(), nullptr);
    QTest::keyClick(list, Qt::Key_Down);
    // Moving is still allowed: Down skips the closed group's items and lands on the second header.
    EXPECT_EQ(list->place(), (ResultListView::Place{ResultListView::Place::Part::header, 1}));
}

// A long list keeps the keyboard's place in view.
TEST_F(ScaffoldTest, TheKeyboardsPlaceIsScrolledIntoView) {
    auto s = rig.session(providerOf(largeResults(30, 300)));
    ASSERT_TRUE(scanned(*s));
    auto view = scaffold(s);
    QApplication::setActiveWindow(view.get());
    auto* list = view->list();
    list->setFocus(Qt::TabFocusReason);
    // Asks for the whole rectangle and not just a part of it. There must be a place when this is
    // called, as the result is dereferenced.
    const auto inView = [&] { return list->viewport()->rect().contains(*list->placeRect()); };
    QTest::keyClick(list, Qt::Key_End);
    // With every group closed the last place is the last header, index 29 of 30.
    EXPECT_EQ(list->place()->group, 29u);
    EXPECT_TRUE(inView());
    QTest::keyClick(list, Qt::Key_Right);
    for (int i = 0; i < 12; ++i) QTest::keyClick(list, Qt::Key_Down);
    // The group has 10 items. The first Down goes from the header to item 0 and nine more reach
    // item 9; the last two of the twelve presses change nothing, because the list ends there.
    EXPECT_EQ(list->place(), (ResultListView::Place{ResultListView::Place::Part::item, 29, 9}));
    EXPECT_TRUE(inView());
    QTest::keyClick(list, Qt::Key_Home);
    EXPECT_TRUE(inView());
}
