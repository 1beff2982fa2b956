/*
 * Runs the maintenance page against fake tools and checks what it shows for each state of the
 * administrator helper, for runs that succeed or fail, and for the confirmation and install
 * dialogs. A click goes through the view model to a lambda from FakeTools::services(), which notes
 * the call or answers from a table; the page is read again once waitUntil() sees the result.
 * Button and result keys join u- or r- with the task's raw name, which keeps user and
 * administrator tasks of the same name apart. Answers and states have to be set before the click
 * or page that uses them.
 */
#include "design/controls/OButton.h"
#include "design/locale/Localization.h"
#include "features/hardware/HardwareShots.h"
#include "features/kit/ConfirmationDialog.h"
#include "features/kit/NoticeDialog.h"
#include "features/kit/TaskCompletionView.h"
#include "features/system/MaintenancePage.h"
#include "features/system/MaintenanceViewModel.h"
#include "infrastructure/SourceLanguage.h"
#include "testkit/Wait.h"

#include <QAbstractButton>
#include <QMessageBox>

#include <atomic>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <set>
#include <vector>

namespace ovra {
namespace {

using test::waitUntil;

using S = HelperProxy::Status;

// A runner and a daemon client that answer from tables and record what they were asked.
struct FakeTools {
    // Guards the two run lists. The answer tables are read under it too, but the tests fill them
    // without it, before a click starts a run.
    std::mutex lock;
    std::vector<std::string> userRuns, rootRuns;
    // A task without an entry succeeds, so a test lists just the failures.
    std::map<UserMaintenanceTask, Expected<void>> userAnswers;
    std::map<std::string, Expected<std::optional<std::string>>> rootAnswers;
    std::set<UserMaintenanceTask> missing; // tasks this system has no tool for
    std::atomic<S> status{S::notInstalled};
    // What a successful installHelper() sets, so a test can have the install end at the approval
    // step.
    S statusAfterInstall = S::installed;
    std::optional<std::string> installFailure;
    std::atomic<int> approvals{0};

    // The lambdas keep a pointer to this object, so it has to outlive the pages built from them;
    // as a fixture member it does, since the pages are locals of the tests.
    MaintenanceServices services() {
        MaintenanceServices s;
        s.runUser = [this](UserMaintenanceTask t) {
            std::lock_guard g(lock);
            userRuns.emplace_back(UserMaintenanceTasks::rawValue(t));
            const auto it = userAnswers.find(t);
            return it == userAnswers.end() ? Expected<void>() : it->second;
        };
        s.userTaskAvailable = [this](UserMaintenanceTask t) { return !missing.count(t); };
        s.helperStatus = [this] { return status.load(); };
        s.installHelper = [this]() -> Expected<void> {
            // A failure returns before the status is touched, so the page must go on showing the
            // old state.
            if (installFailure) return DomainError{*installFailure};
            status = statusAfterInstall;
            return {};
        };
        s.openApproval = [this] { ++approvals; };
        s.runRoot = [this](MaintenanceTask t) {
            std::lock_guard g(lock);
            rootRuns.emplace_back(t.rawValue());
            const auto it = rootAnswers.find(std::string(t.rawValue()));
            // By default the run succeeds with output text, which lets a test prove that the page
            // shows 完成 in its place.
            return it == rootAnswers.end() ? Expected<std::optional<std::string>>(std::string("purged 12 pages")) : it->second;
        };
        return s;
    }
};

class MaintenancePageTest : public ::testing::Test {
protected:
    test::SourceLanguage language;
    FakeTools tools;

    std::unique_ptr<MaintenancePage> shown(S status) {
        // Set before the page exists, as the page asks for the status by itself; the wait below
        // ends once the view model has taken it over.
        tools.status = status;
        auto page = std::make_unique<MaintenancePage>(tools.services());
        page->resize(760, 1300);
        page->show();
        EXPECT_TRUE(waitUntil([&] { return page->viewModel().status() == status; }));
        return page;
    }
};

// Administrator buttons follow the helper's state, while user tasks need no helper and stay
// enabled in all four states.
TEST_F(MaintenancePageTest, BannerAndAdministratorButtonsFollowEachHelperState) {
    struct Case {
        S status;
        const char* text;
        const char* button;
    };
    const Case cases[] = {
        {S::notInstalled, "以下任务需 root 权限，安装一次性后台助手即可执行。", "安装助手"},
        {S::requiresApproval, "助手已注册，启用其系统服务后即可执行以下任务。", "去启用系统服务"},
        {S::unavailable, "此系统没有可用来安装助手的服务管理，无法执行以下任务。", "安装助手"},
        {S::installed, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.status));
        auto page = shown(c.status);
        EXPECT_EQ(page->bannerShown(), c.status != S::installed);
        // The installed row has empty texts because no banner is up to compare them with.
        if (c.status != S::installed) {
            EXPECT_EQ(page->bannerText(), oLoc(QString::fromUtf8(c.text)));
            EXPECT_EQ(page->bannerButton()->text(), oLoc(QString::fromUtf8(c.button)));
        }
        for (const auto task : MaintenanceTask::allCases())
            EXPECT_EQ(page->runButton(MaintenanceViewModel::rootRunKey(task))->isEnabled(), c.status == S::installed);
        for (const auto task : UserMaintenanceTasks::allCases())
            EXPECT_TRUE(page->runButton(MaintenanceViewModel::userRunKey(task))->isEnabled());
        // Indexed by the status value, so a change in the enum's order would put wrong names on
        // the shots. The cases above are ordered differently, with installed last.
        const char* names[] = {"notInstalled", "requiresApproval", "installed", "unavailable"}; // in the enum's order
        test::shootLightAndDark(page.get(), {760, 1300},
                                QStringLiteral("maintenance-%1").arg(QLatin1String(names[static_cast<int>(c.status)])));
    }
}

// The failing task is the second of six. The series must go on to the last one, and the count of 6
// includes the failure.
TEST_F(MaintenancePageTest, RunAllGoesOnPastAFailureAndCountsEveryTask) {
    tools.userAnswers[UserMaintenanceTask::flushFontCache] = DomainError{"退出码 1"};
    auto page = shown(S::installed);
    page->runAllButton()->click();
    EXPECT_TRUE(page->runAllSpinning());
    page->runAllButton()->click(); // hidden behind the spinner; a second series never starts
    ASSERT_TRUE(waitUntil([&] { return page->viewModel().maintDone().has_value(); }));
    EXPECT_EQ(*page->viewModel().maintDone(), 6);
    // Checks the order, and that the second click added nothing: six entries, not twelve.
    EXPECT_EQ(tools.userRuns, (std::vector<std::string>{"clearThumbnails", "flushFontCache", "flushDNS", "updateDesktopDatabase",
                                                        "restartFileManager", "restartPanel"}));
    ASSERT_TRUE(page->completion());
    EXPECT_TRUE(page->completion()->isVisible());
    EXPECT_FALSE(page->runAllSpinning());
    // Waited for separately, since the number on screen may trail maintDone().
    ASSERT_TRUE(waitUntil([&] { return page->completion()->shown() == 6; }));
    EXPECT_EQ(page->completion()->headline(), QStringLiteral("完成 6 项维护"));
    test::shootLightAndDark(page.get(), {760, 700}, QStringLiteral("maintenance-done"));
    page->completion()->doneButton()->click();
    // The done button clears the count but leaves the results of the single tasks, which are read
    // next.
    EXPECT_FALSE(page->viewModel().maintDone());
    EXPECT_EQ(page->resultText("u-flushFontCache"), QStringLiteral("退出码 1"));
    EXPECT_EQ(page->resultText("u-restartPanel"), QStringLiteral("完成"));
    EXPECT_TRUE(page->resultText("r-flushDNS").isEmpty()); // the two flushDNS keep separate results
}

// Goes through the outcomes of an administrator run: success, failure without a reason, failure
// with one, and a task that asks first.
TEST_F(MaintenancePageTest, AdministratorRunsConfirmationAndResults) {
    tools.rootAnswers.insert_or_assign("flushDNS", DomainError{}); // a failure without a reason
    tools.rootAnswers.insert_or_assign("rebuildSearchIndex", DomainError{"此系统不支持"});
    auto page = shown(S::installed);

    page->runButton("r-freeMemory")->click();
    EXPECT_TRUE(page->showsSpinner("r-freeMemory"));
    ASSERT_TRUE(waitUntil([&] { return !page->resultText("r-freeMemory").isEmpty(); }));
    EXPECT_EQ(page->resultText("r-freeMemory"), QStringLiteral("完成")); // never the daemon's output
    EXPECT_FALSE(page->showsSpinner("r-freeMemory"));

    page->runButton("r-flushDNS")->click();
    ASSERT_TRUE(waitUntil([&] { return !page->resultText("r-flushDNS").isEmpty(); }));
    // An empty reason is replaced by a general failure text; the next task has a reason, and it is
    // shown as it is.
    EXPECT_EQ(page->resultText("r-flushDNS"), QStringLiteral("执行失败"));
    EXPECT_TRUE(page->resultText("u-flushDNS").isEmpty());
    page->runButton("r-rebuildSearchIndex")->click();
    ASSERT_TRUE(waitUntil([&] { return !page->resultText("r-rebuildSearchIndex").isEmpty(); }));
    EXPECT_EQ(page->resultText("r-rebuildSearchIndex"), QStringLiteral("此系统不支持"));

    // Snapshots are deleted only after the confirmation; cancelling runs nothing.
    page->runButton("r-deleteLocalSnapshots")->click();
    ASSERT_TRUE(page->confirmDialog());
    // Its words are looked up like every other text (the source table names this system's tool).
    EXPECT_EQ(page->confirmDialog()->title(), QStringLiteral("删除本地 Snapper 快照"));
    EXPECT_EQ(page->confirmDialog()->confirmButton()->text(), QStringLiteral("确认执行"));
    EXPECT_TRUE(page->confirmDialog()->message().startsWith(QStringLiteral("将删除本机全部 Snapper 快照。")));
    test::shootLightAndDark(page.get(), {760, 1300}, QStringLiteral("maintenance-results"));
    page->confirmDialog()->cancelButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !page->viewModel().confirmTask(); }));
    EXPECT_TRUE(page->resultText("r-deleteLocalSnapshots").isEmpty());
    // freeMemory, flushDNS and rebuildSearchIndex; a cancelled deletion that still ran would make
    // four.
    EXPECT_EQ(tools.rootRuns.size(), 3u);

    page->runButton("r-deleteLocalSnapshots")->click();
    ASSERT_TRUE(waitUntil([&] { return page->confirmDialog() != nullptr; }));
    page->confirmDialog()->confirmButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !page->resultText("r-deleteLocalSnapshots").isEmpty(); }));
    EXPECT_EQ(tools.rootRuns.back(), "deleteLocalSnapshots");
}

// Two pages share the same fake tools: on the first, the install ends in requiresApproval; on the
// second, it fails.
TEST_F(MaintenancePageTest, InstallingEndsInApprovalOrInTheErrorAlert) {
    tools.statusAfterInstall = S::requiresApproval;
    auto page = shown(S::notInstalled);
    page->bannerButton()->click();
    ASSERT_TRUE(waitUntil([&] { return page->viewModel().status() == S::requiresApproval; }));
    EXPECT_EQ(tools.approvals.load(), 1); // the approval settings open by themselves
    EXPECT_EQ(page->bannerButton()->text(), oLoc(QStringLiteral("去启用系统服务")));
    // In this state the button opens the approval settings and no longer installs, hence a count
    // of 2.
    page->bannerButton()->click();
    EXPECT_EQ(tools.approvals.load(), 2);

    auto failing = shown(S::unavailable);
    // Read when installHelper() is called, so setting it after the page is shown is early enough.
    tools.installFailure = "pkexec: authentication dismissed";
    failing->bannerButton()->click();
    ASSERT_TRUE(waitUntil([&] { return failing->errorAlert() != nullptr; }));
    EXPECT_EQ(failing->errorAlert()->text(), QStringLiteral("安装助手失败：pkexec: authentication dismissed"));
    EXPECT_EQ(failing->viewModel().status(), S::unavailable);
    // Closing the alert must also clear the error held by the view model, not just the window.
    failing->errorAlert()->reject();
    EXPECT_FALSE(failing->viewModel().installError());
}

// A task without a tool shows its message without being run, and its button is off even though the
// helper is installed. flushDNS exists both as a user and as an administrator task, so it can show
// that a spinner belongs to one key and not to the shared name.
TEST_F(MaintenancePageTest, TasksWithoutAToolHereSaySoAndSeparateSpinners) {
    tools.missing = {UserMaintenanceTask::clearThumbnails, UserMaintenanceTask::restartPanel};
    auto page = shown(S::installed);
    EXPECT_FALSE(page->runButton("u-clearThumbnails")->isEnabled());
    EXPECT_EQ(page->resultText("u-clearThumbnails"), QStringLiteral("此系统上没有对应的工具"));
    EXPECT_TRUE(page->runButton("u-flushDNS")->isEnabled());
    EXPECT_TRUE(page->resultText("u-flushDNS").isEmpty());

    page->runButton("u-flushDNS")->click();
    EXPECT_TRUE(page->showsSpinner("u-flushDNS"));
    EXPECT_FALSE(page->showsSpinner("r-flushDNS"));
    ASSERT_TRUE(waitUntil([&] { return !page->resultText("u-flushDNS").isEmpty(); }));
    EXPECT_FALSE(page->showsSpinner("u-flushDNS"));
}

} // namespace
} // namespace ovra
