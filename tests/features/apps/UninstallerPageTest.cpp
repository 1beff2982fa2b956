/*
 * Drives an UninstallerPage with simulated clicks and typing over a fake service, then checks both
 * what the page shows and what reached the fake. Input on rows and boxes changes the model, the
 * page follows the model, and a confirmed removal ends up in the fake's plans and records. Lists,
 * lookups and removals finish later than the call that starts them, so tests wait for a model or
 * page state before checking results. The fake is shared state: a test that changes its app list
 * once the page is up has to load the model again before the page can show the change.
 */
#include "UninstallerFakes.h"
#include "design/controls/OButton.h"
#include "design/controls/OCheckbox.h"
#include "design/controls/OHeaderBar.h"
#include "design/locale/Localization.h"
#include "domain/ByteCount.h"
#include "features/apps/UninstallerPage.h"
#include "features/apps/UninstallerRows.h"
#include "features/kit/ConfirmationDialog.h"
#include "features/kit/TaskCompletionView.h"
#include "hardware/HardwareShots.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

using namespace ovra;
using namespace ovra::test;

namespace {

struct UninstallerPageTest : ::testing::Test {
    std::shared_ptr<FakeUninstaller> fake = std::make_shared<FakeUninstaller>();
    InstalledApp notes = app("Notes", "org.example.Notes");
    InstalledApp sketch = app("Sketch", "/home/u/Applications/Sketch.AppImage");
    InstalledApp mail = app("Mail Client", "org.example.Mail");
    std::unique_ptr<UninstallerPage> page;

    // Nothing here calls load: bringing up the page starts the listing. The list is published
    // twice, first in name order with sizes of 0, then largest first. Waiting for a first entry
    // with a size means tests start from the final order, Notes, Sketch, Mail Client, and do not
    // click rows that are about to be rearranged.
    void SetUp() override {
        fake->apps = {mail, notes, sketch};
        fake->sizes = {{notes.id, 734'003'200}, {sketch.id, 120'586'240}, {mail.id, 48'234'496}};
        // Three of the four items start checked: 700,000,000 + 30,000,000 + 12,288 = 730,012,288
        // bytes. The cache folder starts unchecked, so its 3,990,000 bytes stay out of the totals
        // until a test checks it.
        fake->targets[notes.id] = {
            target("/home/u/.local/share/flatpak/app/org.example.Notes", 700'000'000, SafetyLevel::safe, true),
            target("/home/u/.var/app/org.example.Notes", 30'000'000, SafetyLevel::caution, true),
            target("/home/u/.config/org.example.Notes", 12'288, SafetyLevel::caution, true),
            target("/home/u/.cache/Notes", 3'990'000, SafetyLevel::caution, false)};
        fake->targets[sketch.id] = {target("/home/u/Applications/Sketch.AppImage", 120'586'240, SafetyLevel::safe, true)};
        page = std::make_unique<UninstallerPage>(std::make_shared<UninstallerModel>(fake->services()));
        page->resize(980, 640);
        page->show();
        ASSERT_TRUE(waitUntil([&] { return !model().apps().empty() && model().apps().front().size > 0; }));
    }

    UninstallerModel& model() { return *page->model(); }

    // Searches the rows the page shows at this moment, so an app filtered out by the search or not
    // yet listed gives null. Call it again after the list changes rather than keeping the pointer.
    AppRow* row(const std::string& name) {
        for (auto* r : page->appRows())
            if (r->app().name == name) return r;
        return nullptr;
    }

    // Returns as soon as there are item rows, whichever app they belong to. When another app's
    // items were already shown, the wait can pass at once, so a test that goes from one app to the
    // next must also wait for targetsMatchSelection before it relies on the new items.
    void pick(const std::string& name) {
        auto* r = row(name);
        ASSERT_TRUE(r);
        QTest::mouseClick(r, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return !page->targetRows().isEmpty(); }));
    }
};

TEST_F(UninstallerPageTest, ListsAppsBySizeAndSearchNarrowsTheListNotTheCount) {
    EXPECT_EQ(page->header()->subtitleLabel()->text(), oLocF(QStringLiteral("%d 个应用"), 3));
    ASSERT_EQ(page->appRows().size(), 3);
    EXPECT_EQ(page->appRows()[0]->app().name, "Notes");
    QTest::keyClicks(page->searchField(), "MAIL");
    ASSERT_EQ(page->appRows().size(), 1);
    EXPECT_EQ(page->appRows()[0]->app().name, "Mail Client");
    // The subtitle still says 3 with one row left: it counts the installed apps, not the matches.
    EXPECT_EQ(page->header()->subtitleLabel()->text(), oLocF(QStringLiteral("%d 个应用"), 3));
    page->searchField()->setText("nothing like it");
    EXPECT_TRUE(page->appRows().isEmpty());
}

// Follows one pick through the check states: three of four checked, then all, none, and a single
// one. The button's text and enabled state must follow at each stop.
TEST_F(UninstallerPageTest, PromptThenDetailWithChecklistAndButtonFollowingTheChecks) {
    EXPECT_EQ(page->detail()->objectName(), "promptView");
    pick("Notes");
    EXPECT_EQ(page->detail()->objectName(), "appDetail");
    EXPECT_TRUE(row("Notes")->isSelectedRow());
    const auto rows = page->targetRows();
    ASSERT_EQ(rows.size(), 4);
    // The app's own item has no badge; leftovers carry the caution badge.
    EXPECT_FALSE(rows[0]->findChild<QWidget*>("safetyBadge"));
    EXPECT_TRUE(rows[1]->findChild<QWidget*>("safetyBadge"));
    EXPECT_FALSE(page->allCheckbox()->isOn());

    ASSERT_TRUE(page->uninstallButton());
    EXPECT_TRUE(page->uninstallButton()->isEnabled());
    // The label carries the size of the checked items, 730,012,288 bytes, and not the 734,003,200
    // listed for the app.
    EXPECT_EQ(page->uninstallButton()->text(), oLocF(QStringLiteral("卸载 · %@"), formattedBytes(730'012'288)));

    QTest::mouseClick(page->allCheckbox(), Qt::LeftButton); // not all checked: checks all
    EXPECT_EQ(model().selectedCount(), 4);
    EXPECT_TRUE(page->allCheckbox()->isOn());
    QTest::mouseClick(page->allCheckbox(), Qt::LeftButton); // all checked: unchecks all
    EXPECT_EQ(model().selectedCount(), 0);
    EXPECT_FALSE(page->uninstallButton()->isEnabled());
    EXPECT_EQ(page->uninstallButton()->text(), oLocF(QStringLiteral("卸载 · %@"), formattedBytes(0)));
    // Called directly because a disabled button would swallow a click. The request has to refuse
    // an empty selection by itself.
    page->requestUninstall();
    EXPECT_FALSE(page->confirmDialog()); // nothing checked: nothing to confirm

    // The rows are fetched again instead of reusing the earlier list, since the page may have
    // rebuilt them after the toggles. Index 2 is the 12,288 byte settings folder; one checked
    // leftover is enough to enable the button.
    QTest::mouseClick(page->targetRows()[2]->checkbox(), Qt::LeftButton);
    EXPECT_EQ(model().selectedCount(), 1);
    EXPECT_TRUE(page->uninstallButton()->isEnabled());
}

TEST_F(UninstallerPageTest, ConfirmationCountsTheCheckedItemsAndCancelChangesNothing) {
    pick("Notes");
    QTest::mouseClick(page->targetRows()[0]->checkbox(), Qt::LeftButton); // the app itself unchecked
    // The texts are computed from the model alone, so they can be checked before a dialog exists.
    // With the app's own item unchecked, two leftovers remain: 30,000,000 + 12,288 = 30,012,288
    // bytes.
    const auto texts = UninstallerPage::confirmation(model());
    EXPECT_EQ(texts.title, oLocF(QStringLiteral("确认卸载 %@？"), std::string("Notes")));
    EXPECT_EQ(texts.button, oLocF(QStringLiteral("卸载并移入废纸篓（%d 项）"), 2));
    EXPECT_TRUE(texts.message.contains(QString::fromStdString(formattedBytes(30'012'288))));

    QTest::mouseClick(page->uninstallButton(), Qt::LeftButton);
    ASSERT_TRUE(page->confirmDialog());
    page->confirmDialog()->findChild<QAbstractButton*>("cancelButton")->click();
    settle();
    EXPECT_FALSE(model().working());
    EXPECT_TRUE(fake->plans.empty());
    EXPECT_EQ(page->detail()->objectName(), "appDetail");
}

TEST_F(UninstallerPageTest, ConfirmedRemovalShowsTheCompletionWithoutUndo) {
    pick("Notes");
    QTest::mouseClick(page->uninstallButton(), Qt::LeftButton);
    ASSERT_TRUE(page->confirmDialog());
    page->confirmDialog()->findChild<QAbstractButton*>("confirmButton")->click();
    // The detail view is replaced when the removal ends, so the pointer is tested for null and
    // read afresh on each try.
    ASSERT_TRUE(waitUntil([&] { return page->detail() && page->detail()->objectName() == "completionView"; }));
    auto* done = qobject_cast<TaskCompletionView*>(page->detail());
    ASSERT_TRUE(done);
    EXPECT_FALSE(done->secondaryButton());
    EXPECT_FALSE(done->doneButton());
    ASSERT_EQ(fake->plans.size(), 1u);
    EXPECT_EQ(fake->plans[0].items.size(), 3u);
    // A finished removal reads the app list again. Waiting for that keeps the next pick from
    // clicking a row of the list being replaced.
    ASSERT_TRUE(waitUntil([&] { return !model().loading(); }));
    // Picking any app replaces the completion.
    pick("Sketch");
    EXPECT_EQ(page->detail()->objectName(), "appDetail");
}

// An AppImage with its launcher and data: the header's box shows a partial selection, the
// confirmation counts the AppImage as the app, not as one of its files; when the Trash refuses
// one item, the app stays shown and listed with what is left, saying what stayed and why.
TEST_F(UninstallerPageTest, AnUninstallWithARefusedItemKeepsTheAppWithWhatIsLeftAndWhy) {
    const std::string image = "/home/u/Applications/NotesApp-3.1-x86_64.AppImage";
    // The path is the app's id as well as its location, so targets[image] in the engine below
    // names the same entry as targets[notesApp.id].
    const InstalledApp notesApp{image, "NotesApp", "notesapp", image, 0, InstalledApp::Origin::user, {}};
    const auto config = target("/home/u/.config/NotesApp", 4096, SafetyLevel::caution, true);
    {
        // The page already works on this fake, so its data is changed under the lock. The scope
        // ends before load, which leaves the lock free for the reads that load starts.
        std::lock_guard g(fake->lock);
        fake->apps = {mail, notesApp, notes, sketch};
        fake->sizes[notesApp.id] = 90'000'000;
        // Checked at the start are the AppImage, the launcher and the settings folder: 90,000,000
        // + 512 + 4,096 = 90,004,608 bytes. The data folder starts unchecked, which makes the
        // header's box partial.
        fake->targets[notesApp.id] = {target(image, 90'000'000, SafetyLevel::safe, true),
                                      target("/home/u/.local/share/applications/notesapp.desktop", 512, SafetyLevel::safe, true),
                                      config, target("/home/u/.local/share/NotesApp", 8192, SafetyLevel::caution, false)};
        // The AppImage and its launcher go; its settings folder is refused.
        fake->engine = [this, config, image](const CleaningPlan& plan) {
            CleaningReport r;
            for (const auto& i : plan.items) {
                if (i.url == config.url) {
                    r.failures.push_back({i.url, "设备忙"});
                    continue;
                }
                ++r.removedCount;
                r.reclaimedBytes += i.size;
                r.restorable.push_back({i.url, std::filesystem::path("/trash/files") / i.url.filename()});
            }
            // From here on the list lacks the app and a lookup finds just the refused folder. If
            // the app is still shown later, it is because the model kept it, not because the
            // service listed it.
            std::lock_guard g(fake->lock);
            fake->apps = {mail, notes, sketch}; // nothing the list reads names it now
            fake->targets[image] = {config};
            return r;
        };
    }
    // The page has already read the three apps of SetUp; the fourth appears only after another
    // load.
    model().load();
    ASSERT_TRUE(waitUntil([&] { return row("NotesApp") != nullptr; }));
    pick("NotesApp");
    EXPECT_TRUE(page->allCheckbox()->isMixed());
    EXPECT_FALSE(page->allCheckbox()->isOn());
    const auto bytes = [](std::int64_t n) { return formattedBytes(n); };
    const QString withApp = QStringLiteral(
        "将把应用本体与已勾选的 %d 项关联文件移入废纸篓（%@），可在文件管理器的废纸篓中恢复。请确认勾选项中没有你仍需要的数据。");
    const QString withoutApp = QStringLiteral(
        "将把已勾选的 %d 项关联文件移入废纸篓（%@），应用本体不会移动，可在文件管理器的废纸篓中恢复。请确认勾选项中没有你仍需要的数据。");
    // The message counts associated files while the button counts everything checked. With three
    // items checked, one of them the AppImage, the message says 2 and the button 3.
    EXPECT_EQ(UninstallerPage::confirmation(model()).message, oLocF(withApp, 2, bytes(90'004'608)));
    EXPECT_EQ(UninstallerPage::confirmation(model()).button, oLocF(QStringLiteral("卸载并移入废纸篓（%d 项）"), 3));
    QTest::mouseClick(page->targetRows()[0]->checkbox(), Qt::LeftButton); // the AppImage stays
    // Without the AppImage the launcher and settings folder remain, 512 + 4,096 = 4,608 bytes, and
    // the wording changes to say that the app itself stays.
    EXPECT_EQ(UninstallerPage::confirmation(model()).message, oLocF(withoutApp, 2, bytes(4608)));
    // Checks the data folder, checks the AppImage again, then unchecks the data folder. That
    // passes through a full selection back to the starting three of four, so the box must return
    // to partial.
    QTest::mouseClick(page->targetRows()[3]->checkbox(), Qt::LeftButton);
    QTest::mouseClick(page->targetRows()[0]->checkbox(), Qt::LeftButton);
    QTest::mouseClick(page->targetRows()[3]->checkbox(), Qt::LeftButton);
    EXPECT_TRUE(page->allCheckbox()->isMixed());
    QTest::mouseClick(page->allCheckbox(), Qt::LeftButton); // partly: checks all
    EXPECT_TRUE(page->allCheckbox()->isOn());
    // Unchecks the data folder that the header's box has just checked, so the removal gets exactly
    // three items.
    QTest::mouseClick(page->targetRows()[3]->checkbox(), Qt::LeftButton);

    QTest::mouseClick(page->uninstallButton(), Qt::LeftButton);
    ASSERT_TRUE(page->confirmDialog());
    page->confirmDialog()->findChild<QAbstractButton*>("confirmButton")->click();
    // Three things must have settled: the removal, the new lookup for the app that stayed
    // selected, and the reading of the list. Checking earlier could still see the four old rows.
    ASSERT_TRUE(waitUntil([&] { return !model().working() && model().targetsMatchSelection() && !model().loading(); }));
    settle();
    ASSERT_TRUE(model().selected());
    EXPECT_EQ(model().selected()->id, image);
    EXPECT_EQ(page->detail()->objectName(), "appDetail");
    ASSERT_EQ(page->targetRows().size(), 1);
    EXPECT_EQ(page->targetRows()[0]->item().url, config.url);
    auto* notice = page->findChild<QLabel*>("removalNotice");
    ASSERT_TRUE(notice);
    EXPECT_TRUE(notice->isVisible());
    // The reason is formatted into the item's text first, and that text into the sentence with the
    // count, here 1.
    EXPECT_EQ(notice->text(), oLocF(QStringLiteral("有 %d 项未能移入废纸篓，仍留在原处：%@"), 1,
                                    oLocF(QStringLiteral("%@（原因：%@）"), config.url.string(), std::string("设备忙"))))
        << "named as its row shows it, with its folder";
    EXPECT_TRUE(row("NotesApp")) << "listed while some of it is left";
    // What went is recorded; what stayed is not.
    ASSERT_EQ(fake->records.size(), 1u);
    // Three items were sent and one was refused, so the record counts 2.
    EXPECT_EQ(fake->records[0].count, 2);
}

// System apps beside the user's own: each row says what it is; a system app's head says how it
// is removed, or how it can be removed when its service is missing (no removal then), or why its
// removal failed.
TEST_F(UninstallerPageTest, SystemAppsSayWhatTheyAreAndHowTheyGo) {
    InstalledApp gimp = app("GIMP", "gimp");
    // The fake's sizes, items and advice are keyed by id, and its list holds copies, so id and
    // origin are set before any of these are filled.
    gimp.id = gimp.url = "/usr/share/applications/gimp.desktop";
    gimp.origin = InstalledApp::Origin::systemPackage;
    InstalledApp vlc = app("VLC", "org.videolan.VLC");
    vlc.id = vlc.url = "/var/lib/flatpak/app/org.videolan.VLC";
    vlc.origin = InstalledApp::Origin::systemFlatpak;
    fake->apps = {gimp, mail, notes, sketch, vlc};
    fake->sizes[gimp.id] = 140'000'000;
    fake->sizes[vlc.id] = 96'000'000;
    // A system package has no item of its own here, just leftovers, and both start unchecked. That
    // gives the case of an uninstall with nothing checked.
    fake->targets[gimp.id] = {target("/home/u/.config/GIMP", 2'400'000, SafetyLevel::caution, false),
                              target("/home/u/.cache/gimp", 51'000'000, SafetyLevel::caution, false)};
    fake->targets[vlc.id] = {target("/home/u/.var/app/org.videolan.VLC", 8'100'000, SafetyLevel::caution, true)};
    const std::string advice = "可在终端运行「flatpak uninstall --system org.videolan.VLC」删除";
    fake->advice[vlc.id] = advice;
    page->model()->load();
    // Five entries rule out the earlier list of three, and a size on the first one rules out the
    // unsized name-order list.
    ASSERT_TRUE(waitUntil([&] { return model().apps().size() == 5 && model().apps().front().size > 0; }));

    const struct {
        std::string name;
        QString origin;
    } rows[] = {{"GIMP", oLoc(QStringLiteral("系统软件包"))},
                {"VLC", oLoc(QStringLiteral("系统 Flatpak"))},
                {"Notes", oLoc(QStringLiteral("用户应用"))}};
    for (const auto& r : rows) {
        ASSERT_TRUE(row(r.name)) << r.name;
        EXPECT_TRUE(appRowDetailText(row(r.name)->app()).endsWith(QStringLiteral(" · ") + r.origin)) << r.name;
    }

    // Looks inside the current detail view at each call, since a pick or a failed removal may
    // replace it. A missing label reads as empty text.
    auto notice = [&] {
        auto* label = page->detail()->findChild<QLabel*>("removalNotice");
        return label ? label->text() : QString();
    };
    // Removable through its service even with nothing checked: the package is the removal.
    pick("GIMP");
    ASSERT_TRUE(waitUntil([&] { return model().targetsMatchSelection(); }));
    EXPECT_EQ(notice(), oLoc(QStringLiteral("系统软件包")));
    EXPECT_EQ(model().selectedCount(), 0);
    ASSERT_TRUE(page->uninstallButton());
    EXPECT_TRUE(page->uninstallButton()->isEnabled());
    // Nothing is checked, so the text names 0 files and 0 bytes but still announces the removal of
    // the package. Only the beginning is compared, which leaves room for a sentence after it.
    EXPECT_TRUE(UninstallerPage::confirmation(model()).message.startsWith(
        oLocF(QStringLiteral(
                  "将请系统删除 %@（可能需要管理员授权），成功后把已勾选的 %d 项关联文件移入废纸篓（%@），可在废纸篓中恢复。"),
              std::string("GIMP"), 0, formattedBytes(0))));
    const auto shots = shootLightAndDark(page.get(), {980, 640}, QStringLiteral("uninstaller-system-package"));
    EXPECT_EQ(shots.size(), 2);
    page->show();

    // The service refuses before the Trash is involved, so plans must stay empty and the notice
    // must say that no file was moved.
    fake->systemRemoval = [](const InstalledApp&) { return Expected<void>(DomainError{"Not authorized"}); };
    QTest::mouseClick(page->uninstallButton(), Qt::LeftButton);
    ASSERT_TRUE(page->confirmDialog());
    page->confirmDialog()->findChild<QAbstractButton*>("confirmButton")->click();
    ASSERT_TRUE(waitUntil([&] { return model().lastFailure().has_value() && !model().working(); }));
    EXPECT_EQ(page->detail()->objectName(), "appDetail");
    EXPECT_EQ(notice(), oLocF(QStringLiteral("未能卸载：%@。没有移动任何文件。"), std::string("Not authorized")));
    EXPECT_TRUE(fake->plans.empty());

    pick("VLC");
    // GIMP's item rows already satisfy the wait in pick, so this second wait is what makes sure
    // the items belong to VLC.
    ASSERT_TRUE(waitUntil([&] { return model().targetsMatchSelection(); }));
    EXPECT_EQ(notice(), oLoc(QStringLiteral("系统 Flatpak")) + QStringLiteral(" · ") + QString::fromStdString(advice));
    EXPECT_FALSE(page->uninstallButton()->isEnabled());
    page->requestUninstall();
    // Covers two things: advice in place of a service blocks the request even when the button is
    // bypassed, and the dialog confirmed for GIMP is no longer held by the page.
    EXPECT_FALSE(page->confirmDialog());
    EXPECT_EQ(shootLightAndDark(page.get(), {980, 640}, QStringLiteral("uninstaller-system-flatpak")).size(), 2);
}

TEST_F(UninstallerPageTest, Screenshots) {
    pick("Notes");
    // Puts the pointer over an unselected row, so the picture shows a row under the mouse beside
    // the selected one.
    QTest::mouseMove(row("Sketch"));
    const auto detail = shootLightAndDark(page.get(), {980, 640}, QStringLiteral("uninstaller-detail"));
    EXPECT_EQ(detail.size(), 2);
    page->show();
    // Starts the removal on the model and skips the dialog; the page must reach the completion
    // view just from following its model.
    model().uninstall();
    ASSERT_TRUE(
        waitUntil([&] { return page->detail() && page->detail()->objectName() == "completionView" && !model().loading(); }));
    EXPECT_EQ(shootLightAndDark(page.get(), {980, 640}, QStringLiteral("uninstaller-done")).size(), 2);
    page->show();
    page->searchField()->setText("zzz");
    // The first page has had an app picked, so the prompt is taken from a new page. It has its own
    // model and search field and shares only the fake, which still lists three apps because the
    // removal above did not change its list.
    auto prompt = std::make_unique<UninstallerPage>(std::make_shared<UninstallerModel>(fake->services()));
    prompt->show();
    ASSERT_TRUE(waitUntil([&] { return prompt->model()->apps().size() == 3 && prompt->model()->apps()[0].size > 0; }));
    EXPECT_EQ(shootLightAndDark(prompt.get(), {980, 640}, QStringLiteral("uninstaller-prompt")).size(), 2);
}

} // namespace
