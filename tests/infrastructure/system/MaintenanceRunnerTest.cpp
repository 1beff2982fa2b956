/*
 * Checks how maintenance tasks are mapped to commands of the running desktop, launched and judged.
 * The runner is built from a command function, a program lookup, a home folder and a desktop kind,
 * so tests can record argument lists and choose the child's result. Availability depends on the
 * desktop having a command for the task and on the lookup finding its program. Clearing thumbnails
 * is different: the runner does it itself in the home folder it was given. Two checks use a
 * default-built runner and so depend on what the machine has installed.
 */
#include "infrastructure/system/MaintenanceRunner.h"
#include "testkit/FailureText.h"
#include "testkit/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace ovra {
namespace {

using Tasks = std::vector<UserMaintenanceTask>;

TEST(MaintenanceRunnerTest, CasesAndRawValues) {
    EXPECT_EQ(UserMaintenanceTasks::allCases(),
              (Tasks{UserMaintenanceTask::clearThumbnails, UserMaintenanceTask::flushFontCache, UserMaintenanceTask::flushDNS,
                     UserMaintenanceTask::updateDesktopDatabase, UserMaintenanceTask::restartFileManager,
                     UserMaintenanceTask::restartPanel}));
    // Raw values must read back to the task they came from; two tasks sharing one value would
    // break this round trip.
    for (auto task : UserMaintenanceTasks::allCases())
        EXPECT_EQ(UserMaintenanceTasks::fromRawValue(UserMaintenanceTasks::rawValue(task)), task);
    EXPECT_EQ(UserMaintenanceTasks::fromRawValue("flushDNS"), UserMaintenanceTask::flushDNS);
    // Matching is exact, including case, and an unknown value gives nothing rather than a default
    // task.
    EXPECT_EQ(UserMaintenanceTasks::fromRawValue("FlushDNS"), std::nullopt);
    EXPECT_EQ(UserMaintenanceTasks::fromRawValue(""), std::nullopt);
    EXPECT_EQ(UserMaintenanceTasks::title(UserMaintenanceTask::restartPanel), "重启面板");
}

TEST(MaintenanceRunnerTest, AvailabilityNeedsACounterpartAndItsProgram) {
    std::vector<std::string> asked;
    const MaintenanceRunner runner(
        {},
        [&](const std::string& program) {
            // Records the lookups, so the test can tell a task refused for lack of a counterpart
            // from one whose program is missing.
            asked.push_back(program);
            return program != "nautilus";
        },
        "/nonexistent", DesktopKind::gnome);
    EXPECT_TRUE(runner.isAvailable(UserMaintenanceTask::clearThumbnails));     // done by the runner itself
    EXPECT_FALSE(runner.isAvailable(UserMaintenanceTask::restartPanel));       // GNOME Shell: no counterpart
    EXPECT_FALSE(runner.isAvailable(UserMaintenanceTask::restartFileManager)); // not installed
    EXPECT_TRUE(runner.isAvailable(UserMaintenanceTask::flushFontCache));
    // Four questions led to two lookups: the thumbnail and panel tasks were settled before a
    // program was asked for. The program looked up is the first word of the command.
    EXPECT_EQ(asked, (std::vector<std::string>{"nautilus", "fc-cache"}));

    // The panel and the file manager of each desktop the platform knows; none elsewhere.
    struct Case {
        DesktopKind desktop;
        // An empty list means the desktop has no command for that task.
        std::vector<std::string> fileManager, panel;
    } cases[] = {
        {DesktopKind::gnome, {"nautilus", "--quit"}, {}},
        {DesktopKind::kde, {"kquitapp5", "dolphin"}, {"systemctl", "--user", "restart", "plasma-plasmashell.service"}},
        {DesktopKind::xfce, {"thunar", "--quit"}, {"xfce4-panel", "--restart"}},
        {DesktopKind::cinnamon,
         {"nemo", "--quit"},
         {"dbus-send", "--session", "--type=method_call", "--dest=org.Cinnamon", "/org/Cinnamon", "org.Cinnamon.RestartCinnamon",
          "boolean:true"}},
        {DesktopKind::mate, {"caja", "--quit"}, {}},
        {DesktopKind::lxqt, {"pcmanfm-qt", "--quit"}, {}},
        {DesktopKind::unknown, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.desktop));
        std::vector<std::vector<std::string>> ran;
        // Here the lookup finds whatever it is asked for and commands exit 0, so success or
        // failure hangs on the table alone.
        const MaintenanceRunner everything(
            [&](const std::vector<std::string>& argv, const ChildOptions&) {
                ran.push_back(argv);
                ChildResult r;
                r.started = true;
                r.exitCode = 0;
                return r;
            },
            [](const std::string&) { return true; }, "/nonexistent", c.desktop);
        EXPECT_EQ(everything.isAvailable(UserMaintenanceTask::restartFileManager), !c.fileManager.empty());
        EXPECT_EQ(everything.isAvailable(UserMaintenanceTask::restartPanel), !c.panel.empty());
        EXPECT_EQ(everything.runNow(UserMaintenanceTask::restartFileManager).hasValue(), !c.fileManager.empty());
        EXPECT_EQ(everything.runNow(UserMaintenanceTask::restartPanel).hasValue(), !c.panel.empty());
        // File manager first, then panel, in the order of the two runs above. KDE expects two
        // commands, GNOME one and an unknown desktop none, which also shows that a refused task
        // runs nothing.
        std::vector<std::vector<std::string>> expected;
        for (const auto* argv : {&c.fileManager, &c.panel})
            if (!argv->empty()) expected.push_back(*argv);
        EXPECT_EQ(ran, expected);
    }
    // Uses the real lookup: where /usr/bin/fc-cache exists the task must be available; elsewhere
    // the check passes either way.
    EXPECT_TRUE(MaintenanceRunner().isAvailable(UserMaintenanceTask::flushFontCache) ||
                !std::filesystem::exists("/usr/bin/fc-cache"));
}

// A runner with a scripted child on a GNOME desktop. The lambda holds this, so a Rig must stay
// where it was built and not be copied or moved. The answer is copied out at call time, so setting
// it before runNow is enough.
struct Rig {
    std::vector<std::vector<std::string>> calls;
    ChildResult answer;
    MaintenanceRunner runner{[this](const std::vector<std::string>& argv, const ChildOptions& options) {
                                 // A child that hangs must not block the task for good, so the
                                 // runner has to pass a time limit.
                                 EXPECT_GT(options.timeout.count(), 0);
                                 calls.push_back(argv);
                                 return answer;
                             },
                             {},
                             "/nonexistent",
                             DesktopKind::gnome};
};

TEST(MaintenanceRunnerTest, ResultTexts) {
    struct Case {
        UserMaintenanceTask task;
        bool started;
        int exitCode;
        int signal;
        bool timedOut;
        std::optional<std::string> failure; // nothing: it succeeded
    };
    // Signal 9 reads as exit code 137, which is 128 + 9, the way shells report it. The next row
    // has the same signal but timedOut set, and the timeout wins. A child that did not start shows
    // its launch error.
    const Case cases[] = {
        {UserMaintenanceTask::flushDNS, true, 0, 0, false, std::nullopt},
        {UserMaintenanceTask::flushFontCache, true, 2, 0, false, "退出码 2"},
        // A quit request to a file manager that is not running fails: the status decides.
        {UserMaintenanceTask::restartFileManager, true, 1, 0, false, "退出码 1"},
        {UserMaintenanceTask::updateDesktopDatabase, true, -1, 9, false, "退出码 137"},
        {UserMaintenanceTask::flushDNS, true, -1, 9, true, "超时"},
        {UserMaintenanceTask::flushDNS, false, -1, 0, false, "No such file or directory"},
    };
    for (const auto& c : cases) {
        Rig rig;
        rig.answer.started = c.started;
        rig.answer.exitCode = c.exitCode;
        rig.answer.signal = c.signal;
        rig.answer.timedOut = c.timedOut;
        if (!c.started) rig.answer.error = "No such file or directory";
        EXPECT_EQ(test::failureText(rig.runner.runNow(c.task)), c.failure) << UserMaintenanceTasks::rawValue(c.task);
        // One launch even after a failure: nothing is retried.
        ASSERT_EQ(rig.calls.size(), 1u);
    }

    Rig rig;
    rig.answer.started = true;
    rig.answer.exitCode = 0;
    EXPECT_TRUE(rig.runner.runNow(UserMaintenanceTask::flushDNS));
    EXPECT_EQ(rig.calls[0], (std::vector<std::string>{"resolvectl", "flush-caches"}));
    // GNOME has no panel command, so this fails before a child is started.
    EXPECT_EQ(test::failureText(rig.runner.runNow(UserMaintenanceTask::restartPanel)), "此系统上没有对应的工具");
    EXPECT_TRUE(rig.runner.runNow(UserMaintenanceTask::clearThumbnails)); // a home without a cache: nothing to clear
    // Still the single flush-caches call: neither the refused task nor the thumbnail task ran a
    // command.
    EXPECT_EQ(rig.calls.size(), 1u);
}

// The thumbnail task empties the real thumbnail cache of a fixture home, and only that: a
// link planted inside it or in its place leads nowhere.
TEST(MaintenanceRunnerTest, ThumbnailTaskEmptiesTheCacheAndFollowsNoLink) {
    test::TempDir home, outside;
    home.write(".cache/thumbnails/normal/0123.png", "png");
    home.write(".cache/thumbnails/large/4567.png", "png");
    home.write(".cache/thumbnails/fail/gnome-thumbnail-factory/89ab.png", "png");
    home.write(".cache/other/keep", "keep");
    outside.write("precious/file", "keep");
    // Made after the writes, because they create the normal folder the link goes into.
    std::filesystem::create_directory_symlink(outside / "precious", home / ".cache/thumbnails/normal/link");
    int commands = 0;
    const MaintenanceRunner runner(
        [&](const std::vector<std::string>&, const ChildOptions&) {
            ++commands;
            return ChildResult{};
        },
        {}, home.path(), DesktopKind::gnome);
    ASSERT_TRUE(runner.runNow(UserMaintenanceTask::clearThumbnails));
    EXPECT_EQ(commands, 0);
    // The folder itself stays; its subfolders and the link inside go.
    EXPECT_TRUE(std::filesystem::is_directory(home / ".cache/thumbnails"));
    EXPECT_TRUE(std::filesystem::is_empty(home / ".cache/thumbnails"));
    EXPECT_TRUE(std::filesystem::exists(home / ".cache/other/keep"));
    EXPECT_TRUE(std::filesystem::exists(outside / "precious/file"));

    // The cache folder replaced by a link: refused, and the target stays whole.
    std::filesystem::remove(home / ".cache/thumbnails");
    // remove deletes a directory only if it is empty, as the run above has left it, so the link
    // can take its name.
    std::filesystem::create_directory_symlink(outside / "precious", home / ".cache/thumbnails");
    EXPECT_FALSE(runner.runNow(UserMaintenanceTask::clearThumbnails));
    EXPECT_TRUE(std::filesystem::exists(outside / "precious/file"));
}

TEST(MaintenanceRunnerTest, RealChildMissingProgram) {
    // The real runner reports a program that is not installed as a launch failure.
    if (findProgram("nautilus")) GTEST_SKIP() << "a file manager is installed here";
    // failureText gives nothing on success, so the next line demands a failure; its wording is
    // left open.
    const auto failure = test::failureText(MaintenanceRunner().runNow(UserMaintenanceTask::restartFileManager));
    ASSERT_TRUE(failure);
    EXPECT_FALSE(failure->empty());
}

} // namespace
} // namespace ovra
