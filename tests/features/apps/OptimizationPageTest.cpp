/*
 * Drives the optimization page over a made-up machine: a fake proc tree, launchers and startup
 * folders in temporary directories, and a stub in place of the command runner. The page reads them
 * through a model built by the fixture, so a test writes its files first, then builds the page and
 * waits for loading to end. One test quits listed apps by the batch, one sends quit requests to
 * real child processes, and one switches startup items and checks the renamed files. Cards are
 * looked up again after a change instead of being kept.
 */
#include "../ShadowCheck.h"
#include "design/controls/OButton.h"
#include "design/controls/OCheckbox.h"
#include "design/controls/OSegmented.h"
#include "design/controls/OSwitch.h"
#include "design/locale/Localization.h"
#include "features/apps/OptimizationModel.h"
#include "features/apps/OptimizationPage.h"
#include "features/apps/ToolWidgets.h"
#include "features/hardware/HardwareShots.h"
#include "features/kit/NoticeDialog.h"
#include "features/kit/TaskCompletionView.h"
#include "infrastructure/SourceLanguage.h"
#include "infrastructure/monitoring/ProcessSampler.h"
#include "infrastructure/system/OptimizationService.h"
#include "platform/kernel/UserProcesses.h"
#include "testkit/TempDir.h"
#include "testkit/Wait.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>

#include <csignal>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/wait.h>
#include <unistd.h>

namespace ovra {
namespace {

using test::waitUntil;

// Identifiers above the kernel's largest: a quit request for them can reach no real process.
constexpr int kEditor = 5000100, kViewer = 5000200, kFlat = 5000300;

class OptimizationPageTest : public ::testing::Test {
protected:
    test::SourceLanguage language;
    test::TempDir root;   // holds the fake proc/ and the launchers
    test::TempDir config; // the XDG config home
    test::TempDir system; // the system-wide startup folder
    std::mutex lock;
    std::vector<std::vector<std::string>> toolCalls;
    // While set, the stubbed runner answers with exit code 1 and a bus error, whose text the
    // page's warning then repeats.
    bool toolsFail = false;

    // Writes one process into the fake proc tree. In the stat line, `start` is field 22, the start
    // time that tells a process from a later one with the same identifier, and the closing 50 is
    // field 24, the resident size in pages, used when there is no smaps_rollup.
    void process(int pid, const std::string& exe, std::uint64_t start, std::optional<int> pssKiB) {
        const std::string dir = "proc/" + std::to_string(pid) + "/";
        root.write(dir + "stat", std::to_string(pid) + " (" + std::filesystem::path(exe).filename().string() +
                                     ") S 1 1 1 0 -1 4194304 100 0 0 0 10 5 0 0 20 0 1 0 " + std::to_string(start) +
                                     " 1000 50\n");
        // Arguments in cmdline end in a NUL byte. The explicit length keeps it: a string built
        // from the bare literal would stop at the NUL and be empty.
        root.write(dir + "cmdline", exe + std::string("\0", 1));
        root.write(dir + "environ", std::string("HOME=/x\0", 8));
        // The large Rss is a decoy: the tests expect the Pss figure, so reading the wrong line
        // would show at once.
        if (pssKiB) root.write(dir + "smaps_rollup", "Rss: 999999 kB\nPss: " + std::to_string(*pssKiB) + " kB\n");
    }
    void launcher(const std::string& id, const std::string& name, const std::string& exec) {
        root.write("applications/" + id + ".desktop",
                   "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + exec + "\n");
    }

    std::shared_ptr<OptimizationModel> model() {
        // The guard must be alive while defaultSources works out the user's folders, or the
        // startup items would come from the real config home.
        test::EnvGuard xdg("XDG_CONFIG_HOME", config.path().string());
        auto sources = OptimizationService::defaultSources(root / "home");
        // The user's folders as the desktop names them; the system's from a fixture.
        std::erase_if(sources.startupFolders, [](const StartupFolder& f) { return f.isSystem; });
        sources.startupFolders.push_back({system / "autostart", true, StartupItemKind::autostart});
        sources.applicationFolders = {root / "applications"};
        // The service and the sampler below share this root, so the listed apps and their memory
        // figures come from the same fake processes.
        sources.root = root.path();
        // Records the command and starts nothing. A failure is reported as started with exit code
        // 1, that is, a tool that ran and failed, not one that could not be launched.
        sources.run = [this](const std::vector<std::string>& argv, const ChildOptions&) {
            std::lock_guard g(lock);
            toolCalls.push_back(argv);
            ChildResult r;
            r.started = true;
            r.exitCode = toolsFail ? 1 : 0;
            if (toolsFail) r.standardError = "Failed to connect to bus: No medium found\n";
            return r;
        };
        return std::make_shared<OptimizationModel>(std::make_shared<OptimizationService>(sources),
                                                   std::make_shared<ProcessSampler>(root.path()));
    }

    static QStringList labels(QWidget* w) {
        QStringList out;
        for (auto* l : w->findChildren<QLabel*>()) out << l->text();
        return out;
    }
};

TEST_F(OptimizationPageTest, RunningAppsWithMemorySelectionAndBatchQuit) {
    // An absolute path and bare names, with and without field codes such as %F: each has to be
    // matched to the executable of its process.
    launcher("org.example.Editor", "Editor", "/opt/editor/bin/editor %F");
    launcher("org.example.Viewer", "viewer", "viewer %u");
    launcher("org.example.Flat", "Flat", "flat");
    process(kEditor, "/opt/editor/bin/editor", 100, 204800); // 200 MiB
    process(kViewer, "/usr/bin/viewer", 200, 51200);         // 50 MiB
    process(kFlat, "/usr/bin/flat", 300, std::nullopt);      // no rollup: the resident size (50 pages)

    OptimizationPage page(model());
    page.resize(760, 560);
    page.show();
    // loading() alone could be false before the first load has begun, so loadedOnce() is asked for
    // as well.
    ASSERT_TRUE(waitUntil([&] { return page.model().loadedOnce() && !page.model().loading(); }));
    auto& m = page.model();
    ASSERT_EQ(m.runningApps().size(), 3u);
    // Sorted by name, not by memory: by size, viewer with 50 MiB would come before Flat with its
    // 50 pages.
    EXPECT_EQ(m.runningApps()[0].name, "Editor");
    EXPECT_EQ(m.runningApps()[2].name, "viewer");
    EXPECT_EQ(m.memByPID().at(kEditor), 204800LL * 1024);
    EXPECT_EQ(m.memByPID().at(kFlat), 50LL * ::sysconf(_SC_PAGESIZE));
    EXPECT_EQ(page.find(QStringLiteral("appCard")).size(), 3);
    // The cards stand in a list of their own, which leaves room for their shadows.
    EXPECT_TRUE(test::clippedShadows(page).isEmpty()) << test::clippedShadows(page).join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(page.find<QAbstractButton>(QStringLiteral("batchQuitButton")).front()->isHidden());

    // Ticking every card ticks select-all; unticking one unticks it.
    for (auto* check : page.find<OCheckbox>(QStringLiteral("appCheckbox"))) check->click();
    EXPECT_TRUE(m.allRunningSelected());
    EXPECT_TRUE(page.find<OCheckbox>(QStringLiteral("selectAll")).front()->isOn());
    page.find<OCheckbox>(QStringLiteral("appCheckbox")).front()->click();
    EXPECT_FALSE(m.allRunningSelected());
    page.find<OCheckbox>(QStringLiteral("selectAll")).front()->click();
    EXPECT_EQ(m.selection().size(), 3u);
    auto* batch = page.find<QAbstractButton>(QStringLiteral("batchQuitButton")).front();
    EXPECT_FALSE(batch->isHidden());
    // With 4096-byte pages this is 209715200 + 52428800 + 204800 = 262348800 bytes.
    EXPECT_EQ(m.selectedMemory(), 204800LL * 1024 + 51200LL * 1024 + 50LL * ::sysconf(_SC_PAGESIZE));
    test::shootLightAndDark(&page, {760, 560}, QStringLiteral("optimization-running"));
    page.show(); // the shots leave the page hidden

    batch->click();
    ASSERT_TRUE(page.completion());
    // Counts the three selected apps, although no process runs under their identifiers.
    EXPECT_EQ(m.quitCount(), 3);
    EXPECT_TRUE(m.selection().empty());
    EXPECT_TRUE(labels(page.completion()).contains(QStringLiteral("已退出 3 个应用")));
    ASSERT_TRUE(waitUntil([&] { return page.completion()->shown() == *m.quitFreed(); }));
    test::shootLightAndDark(&page, {760, 560}, QStringLiteral("optimization-quit-done"));

    // The panel belongs to the running tab: it comes back after a visit to the startup items.
    page.tabSwitch()->choose(1);
    EXPECT_FALSE(page.completion());
    page.tabSwitch()->choose(0);
    ASSERT_TRUE(page.completion());
    page.completion()->doneButton()->click();
    EXPECT_FALSE(m.quitFreed());
    // A load still under way would read the proc tree while the next step deletes it.
    ASSERT_TRUE(waitUntil([&] { return !m.loading(); }));

    std::filesystem::remove_all(root / "proc");
    m.reload();
    ASSERT_TRUE(waitUntil([&] { return !m.loading(); }));
    ASSERT_EQ(page.find<QLabel>(QStringLiteral("emptyText")).size(), 1);
    EXPECT_EQ(page.find<QLabel>(QStringLiteral("emptyText")).front()->text(), QStringLiteral("没有正在运行的前台应用。"));
    // With no apps listed, "all selected" must be false, not true for want of a counterexample.
    EXPECT_FALSE(m.allRunningSelected());
}

TEST_F(OptimizationPageTest, QuitReachesTheListedProcessAndRefusesAReusedIdentifier) {
    launcher("org.example.Probe", "Probe", "quit-probe");
    // The child only sleeps until a signal ends it. It leaves through _exit at most, so it never
    // runs the exit handlers inherited from the test program.
    auto spawn = [] {
        const pid_t child = ::fork();
        if (child == 0) {
            ::pause();
            ::_exit(0);
        }
        return child;
    };
    const pid_t reused = spawn();
    const pid_t listed = spawn();
    ASSERT_GT(reused, 0);
    ASSERT_GT(listed, 0);
    // Start times come from the real /proc, because a quit request compares the listed start with
    // that of the live process. The listing below is 7 ticks off for `reused` and exact for
    // `listed`.
    const auto reusedStart = UserProcesses().read(reused)->startTicks;
    const auto listedStart = UserProcesses().read(listed)->startTicks;
    // The list shows `reused` as it was before its identifier passed to the process running now.
    process(reused, "/usr/bin/quit-probe", reusedStart - 7, 1024);
    process(listed, "/usr/bin/quit-probe", listedStart, 2048);

    OptimizationPage page(model());
    page.resize(760, 560);
    page.show();
    ASSERT_TRUE(waitUntil([&] { return page.model().loadedOnce() && !page.model().loading(); }));
    ASSERT_EQ(page.model().runningApps().size(), 2u);

    // Searches afresh on each call, since a click may rebuild the cards; null when no card has the
    // identifier.
    auto quitButton = [&](pid_t pid) -> QAbstractButton* {
        for (auto* b : page.find<QAbstractButton>(QStringLiteral("quitButton")))
            if (b->property("pid").toInt() == pid) return b;
        return nullptr;
    };
    ASSERT_TRUE(quitButton(reused));
    // The doubtful one is clicked first: once `listed` has died of its signal, a signal wrongly
    // sent to `reused` would have gone out as well.
    quitButton(reused)->click();
    ASSERT_TRUE(quitButton(listed));
    quitButton(listed)->click();
    int status = 0;
    // Both are children of this test, so waitpid polls for the end and also reaps the process;
    // WNOHANG keeps the event loop running between tries.
    ASSERT_TRUE(waitUntil([&] { return ::waitpid(listed, &status, WNOHANG) == listed; }));
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    ASSERT_TRUE(waitUntil([&] { return !page.model().loading(); }));
    EXPECT_EQ(::waitpid(reused, &status, WNOHANG), 0); // still running: it was never asked

    ::kill(reused, SIGKILL);
    ::waitpid(reused, &status, 0);
}

TEST_F(OptimizationPageTest, StartupItemsSwitchOnATemporaryConfigHome) {
    // The suffix .disabled marks an item as switched off, and switching renames the file. Three
    // user items and one system item make the four awaited below.
    config.write("autostart/tray.desktop", "[Desktop Entry]\nType=Application\nName=Tray\nExec=tray\n");
    config.write("autostart/sync.desktop.disabled", "[Desktop Entry]\nType=Application\nName=Sync\nExec=sync\n");
    config.write("systemd/user/backup.service", "[Service]\nExecStart=/usr/bin/backup\n");
    system.write("autostart/updater.desktop", "[Desktop Entry]\nType=Application\nName=Updater\nExec=updater\n");

    OptimizationPage page(model());
    page.resize(760, 560);
    page.show();
    page.tabSwitch()->choose(1);
    ASSERT_TRUE(waitUntil([&] { return page.model().agents().size() == 4 && !page.model().loading(); }));
    auto card = [&](const QString& label) -> QWidget* {
        for (auto* c : page.find(QStringLiteral("agentCard")))
            if (c->property("label").toString() == label) return c;
        return nullptr;
    };
    ASSERT_TRUE(card(QStringLiteral("Sync")));
    EXPECT_TRUE(labels(card(QStringLiteral("Sync"))).contains(QStringLiteral("用户级 · 已停用")));
    EXPECT_TRUE(labels(card(QStringLiteral("Tray"))).contains(QStringLiteral("用户级 · 已启用")));
    EXPECT_TRUE(labels(card(QStringLiteral("Updater"))).contains(QStringLiteral("系统级")));
    EXPECT_TRUE(card(QStringLiteral("Updater"))->findChildren<OSwitch*>().isEmpty());
    EXPECT_EQ(card(QStringLiteral("Updater"))->findChildren<QAbstractButton*>(QStringLiteral("revealButton")).size(), 1);
    EXPECT_TRUE(test::clippedShadows(page).isEmpty()) << test::clippedShadows(page).join(QLatin1Char('\n')).toStdString();
    test::shootLightAndDark(&page, {760, 560}, QStringLiteral("optimization-startup"));

    // Only for user items with a card on the page: a system item has no switch, and front() needs
    // one.
    auto flip = [&](const QString& label) { card(label)->findChildren<OSwitch*>().front()->click(); };
    flip(QStringLiteral("Sync"));
    ASSERT_TRUE(waitUntil([&] { return std::filesystem::exists(config / "autostart/sync.desktop"); }));
    // The file can change before the list is rebuilt, so the card is awaited separately and may be
    // missing for a moment.
    ASSERT_TRUE(waitUntil([&] {
        return card(QStringLiteral("Sync")) && labels(card(QStringLiteral("Sync"))).contains(QStringLiteral("用户级 · 已启用"));
    }));
    flip(QStringLiteral("Tray"));
    ASSERT_TRUE(waitUntil([&] { return std::filesystem::exists(config / "autostart/tray.desktop.disabled"); }));
    EXPECT_FALSE(page.warningAlert());
    EXPECT_TRUE(toolCalls.empty()); // autostart entries take effect at the next login

    // A unit the service manager cannot stop is still switched off, with a warning.
    toolsFail = true;
    flip(QStringLiteral("backup"));
    ASSERT_TRUE(waitUntil([&] { return page.warningAlert() != nullptr; }));
    EXPECT_EQ(page.warningAlert()->windowTitle(), QStringLiteral("启动项状态"));
    // The tool's error text is appended without its trailing newline.
    EXPECT_EQ(page.warningAlert()->text(),
              QStringLiteral("已停用（下次登录不再启动）。当前会话可能仍在运行：Failed to connect to bus: No medium found"));
    // The first command recorded in this test, as the autostart switches ran none. The "--" keeps
    // a unit name from being read as an option.
    EXPECT_EQ(toolCalls.front(), (std::vector<std::string>{"systemctl", "--user", "stop", "--", "backup.service"}));
    ASSERT_TRUE(waitUntil([&] {
        return card(QStringLiteral("backup")) &&
               labels(card(QStringLiteral("backup"))).contains(QStringLiteral("用户级 · 已停用"));
    }));
    EXPECT_TRUE(std::filesystem::exists(config / "systemd/user/backup.service.disabled"));
    test::shootLightAndDark(&page, {760, 560}, QStringLiteral("optimization-startup-switched"));
    page.warningAlert()->reject();
    EXPECT_FALSE(page.model().toggleWarning());

    // The folders themselves go, not just their files: a missing folder must give an empty list.
    std::filesystem::remove_all(config / "autostart");
    std::filesystem::remove_all(config / "systemd");
    std::filesystem::remove_all(system / "autostart");
    page.model().reload();
    ASSERT_TRUE(waitUntil([&] { return page.model().agents().empty() && !page.model().loading(); }));
    ASSERT_EQ(page.find<QLabel>(QStringLiteral("emptyText")).size(), 1);
    EXPECT_EQ(page.find<QLabel>(QStringLiteral("emptyText")).front()->text(), oLoc(QStringLiteral("未发现启动项。")));
}

} // namespace
} // namespace ovra
