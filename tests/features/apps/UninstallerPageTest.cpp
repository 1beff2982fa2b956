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

    void SetUp() override {
        fake->apps = {mail, notes, sketch};
        fake->sizes = {{notes.id, 734'003'200}, {sketch.id, 120'586'240}, {mail.id, 48'234'496}};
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

    AppRow* row(const std::string& name) {
        for (auto* r : page->appRows())
            if (r->app().name == name) return r;
        return nullptr;
    }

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
    EXPECT_EQ(page->header()->subtitleLabel()->text(), oLocF(QStringLiteral("%d 个应用"), 3));
    page->searchField()->setText("nothing like it");
    EXPECT_TRUE(page->appRows().isEmpty());
}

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
    EXPECT_EQ(page->uninstallButton()->text(), oLocF(QStringLiteral("卸载 · %@"), formattedBytes(730'012'288)));

    QTest::mouseClick(page->allCheckbox(), Qt::LeftButton); // not all checked: checks all
    EXPECT_EQ(model().selectedCount(), 4);
    EXPECT_TRUE(page->allCheckbox()->isOn());
    QTest::mouseClick(page->allCheckbox(), Qt::LeftButton); // all checked: unchecks all
    EXPECT_EQ(model().selectedCount(), 0);
    EXPECT_FALSE(page->uninstallButton()->isEnabled());
    EXPECT_EQ(page->uninstallButton()->text(), oLocF(QStringLiteral("卸载 · %@"), formattedBytes(0)));
    page->requestUninstall();
    EXPECT_FALSE(page->confirmDialog()); // nothing checked: nothing to confirm

    QTest::mouseClick(page->targetRows()[2]->checkbox(), Qt::LeftButton);
    EXPECT_EQ(model().selectedCount(), 1);
    EXPECT_TRUE(page->uninstallButton()->isEnabled());
}

TEST_F(UninstallerPageTest, ConfirmationCountsTheCheckedItemsAndCancelChangesNothing) {
    pick("Notes");
    QTest::mouseClick(page->targetRows()[0]->checkbox(), Qt::LeftButton); // the app itself unchecked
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
    ASSERT_TRUE(waitUntil([&] { return page->detail() && page->detail()->objectName() == "completionView"; }));
    auto* done = qobject_cast<TaskCompletionView*>(page->detail());
    ASSERT_TRUE(done);
    EXPECT_FALSE(done->secondaryButton());
    EXPECT_FALSE(done->doneButton());
    ASSERT_EQ(fake->plans.size(), 1u);
    EXPECT_EQ(fake->plans[0].items.size(), 3u);
    ASSERT_TRUE(waitUntil([&] { return !model().loading(); }));
    // Picking any app replaces the completion.
    pick("Sketch");
    EXPECT_EQ(page->detail()->objectName(), "appDetail");
}

// System apps beside the user's own: each row says what it is; a system app's head says how it
// is removed, or how it can be removed when its service is missing (no removal then), or why its
// removal failed.
TEST_F(UninstallerPageTest, SystemAppsSayWhatTheyAreAndHowTheyGo) {
    InstalledApp gimp = app("GIMP", "gimp");
    gimp.id = gimp.url = "/usr/share/applications/gimp.desktop";
    gimp.origin = InstalledApp::Origin::systemPackage;
    InstalledApp vlc = app("VLC", "org.videolan.VLC");
    vlc.id = vlc.url = "/var/lib/flatpak/app/org.videolan.VLC";
    vlc.origin = InstalledApp::Origin::systemFlatpak;
    fake->apps = {gimp, mail, notes, sketch, vlc};
    fake->sizes[gimp.id] = 140'000'000;
    fake->sizes[vlc.id] = 96'000'000;
    fake->targets[gimp.id] = {target("/home/u/.config/GIMP", 2'400'000, SafetyLevel::caution, false),
                              target("/home/u/.cache/gimp", 51'000'000, SafetyLevel::caution, false)};
    fake->targets[vlc.id] = {target("/home/u/.var/app/org.videolan.VLC", 8'100'000, SafetyLevel::caution, true)};
    const std::string advice = "可在终端运行「flatpak uninstall --system org.videolan.VLC」删除";
    fake->advice[vlc.id] = advice;
    page->model()->load();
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
    EXPECT_TRUE(UninstallerPage::confirmation(model()).message.startsWith(
        oLocF(QStringLiteral(
                  "将请系统删除 %@（可能需要管理员授权），成功后把已勾选的 %d 项关联文件移入废纸篓（%@），可在废纸篓中恢复。"),
              std::string("GIMP"), 0, formattedBytes(0))));
    const auto shots = shootLightAndDark(page.get(), {980, 640}, QStringLiteral("uninstaller-system-package"));
    EXPECT_EQ(shots.size(), 2);
    page->show();

    fake->systemRemoval = [](const InstalledApp&) { return Expected<void>(DomainError{"Not authorized"}); };
    QTest::mouseClick(page->uninstallButton(), Qt::LeftButton);
    ASSERT_TRUE(page->confirmDialog());
    page->confirmDialog()->findChild<QAbstractButton*>("confirmButton")->click();
    ASSERT_TRUE(waitUntil([&] { return model().lastFailure().has_value() && !model().working(); }));
    EXPECT_EQ(page->detail()->objectName(), "appDetail");
    EXPECT_EQ(notice(), oLocF(QStringLiteral("未能卸载：%@。没有移动任何文件。"), std::string("Not authorized")));
    EXPECT_TRUE(fake->plans.empty());

    pick("VLC");
    ASSERT_TRUE(waitUntil([&] { return model().targetsMatchSelection(); }));
    EXPECT_EQ(notice(), oLoc(QStringLiteral("系统 Flatpak")) + QStringLiteral(" · ") + QString::fromStdString(advice));
    EXPECT_FALSE(page->uninstallButton()->isEnabled());
    page->requestUninstall();
    EXPECT_FALSE(page->confirmDialog());
    EXPECT_EQ(shootLightAndDark(page.get(), {980, 640}, QStringLiteral("uninstaller-system-flatpak")).size(), 2);
}

TEST_F(UninstallerPageTest, Screenshots) {
    pick("Notes");
    QTest::mouseMove(row("Sketch"));
    const auto detail = shootLightAndDark(page.get(), {980, 640}, QStringLiteral("uninstaller-detail"));
    EXPECT_EQ(detail.size(), 2);
    page->show();
    model().uninstall();
    ASSERT_TRUE(
        waitUntil([&] { return page->detail() && page->detail()->objectName() == "completionView" && !model().loading(); }));
    EXPECT_EQ(shootLightAndDark(page.get(), {980, 640}, QStringLiteral("uninstaller-done")).size(), 2);
    page->show();
    page->searchField()->setText("zzz");
    auto prompt = std::make_unique<UninstallerPage>(std::make_shared<UninstallerModel>(fake->services()));
    prompt->show();
    ASSERT_TRUE(waitUntil([&] { return prompt->model()->apps().size() == 3 && prompt->model()->apps()[0].size > 0; }));
    EXPECT_EQ(shootLightAndDark(prompt.get(), {980, 640}, QStringLiteral("uninstaller-prompt")).size(), 2);
}

} // namespace
