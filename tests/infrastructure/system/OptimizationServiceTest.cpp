/*
 * Tests the service that lists and switches startup items, lists running applications and asks one
 * to quit. Startup items come from folders with a kind and a system flag; switching one renames
 * its file with or without .disabled, and for a systemd user unit also runs systemctl. Running
 * applications come from matching process files under a chosen root with desktop entries. The
 * fixture supplies temporary folders and a recording command runner, so a test writes files, calls
 * the service and compares lists, paths and commands. The quit test works on a real forked child
 * instead.
 */
#include "SourceLanguage.h"
#include "common/AtomicFile.h"
#include "infrastructure/system/OptimizationService.h"
#include "testkit/FailureText.h"
#include "testkit/TempDir.h"

#include <csignal>
#include <gtest/gtest.h>
#include <set>
#include <sys/wait.h>

namespace ovra {
namespace {

// Stands in for the command launcher and records each argument list. The function it hands out
// holds this, so the FakeRunner must outlive the services built from it and must not move.
struct FakeRunner {
    std::vector<std::vector<std::string>> calls;
    // Starts out as a child that ran and exited 0; a test changes it to get failures. The value is
    // read at call time, so a change also reaches services that already exist.
    ChildResult answer = [] {
        ChildResult r;
        r.started = true;
        r.exitCode = 0;
        return r;
    }();
    OptimizationService::CommandRunner runner() {
        return [this](const std::vector<std::string>& argv, const ChildOptions&) {
            calls.push_back(argv);
            return answer;
        };
    }
};

class OptimizationServiceTest : public ::testing::Test {
protected:
    test::SourceLanguage language;
    test::TempDir home;
    test::TempDir system;
    FakeRunner runner;

    // Builds a new service on the fixture's folders. The flag in the middle of a startup folder
    // marks its items as system items. Because root is the home folder, process files are read
    // from home/proc and not from the real /proc.
    OptimizationService service() {
        OptimizationService::Sources sources;
        sources.startupFolders = {{home / "Library/LaunchAgents", false, StartupItemKind::propertyList},
                                  {system / "LaunchAgents", true, StartupItemKind::propertyList},
                                  {system / "LaunchDaemons", true, StartupItemKind::propertyList},
                                  {home / ".config/autostart", false, StartupItemKind::autostart},
                                  {home / ".config/systemd/user", false, StartupItemKind::systemdUser}};
        // The order matters: an entry in the user's folder hides one with the same file name in
        // the system folder.
        sources.applicationFolders = {home / ".local/share/applications", system / "applications"};
        sources.root = home.path();
        sources.run = runner.runner();
        return OptimizationService(sources);
    }
    // Returns a reference into the given list, so with a temporary list the result lasts just to
    // the end of the full expression. The first match wins, which is not enough when an enabled
    // and a disabled file share a label. A missing label throws and so fails the test.
    const StartupItem& find(const std::vector<StartupItem>& items, const std::string& label) {
        for (const auto& item : items)
            if (item.label == label) return item;
        throw std::runtime_error("missing " + label);
    }
};

TEST_F(OptimizationServiceTest, ListsByNameRulesAndOrder) {
    home.write("Library/LaunchAgents/com.example.sync.plist", "x");
    home.write("Library/LaunchAgents/com.example.off.plist.disabled", "x");
    // Suffixes are compared with case: .PLIST and .plist.DISABLED do not count as startup items.
    for (const char* skipped : {"Agent.PLIST", "agent.plist.DISABLED", "readme.txt", ".DS_Store"})
        home.write(std::string("Library/LaunchAgents/") + skipped, "x");
    // The name ends in .plist, so the .disabled in the middle is part of the label.
    home.write("Library/LaunchAgents/x.disabled.plist", "x");
    // A directory with the right suffix is listed like a file.
    home.mkdir("Library/LaunchAgents/folder.plist");
    home.write("Library/LaunchAgents/beta.plist", "x");
    home.write("Library/LaunchAgents/Alpha.plist", "x");
    system.write("LaunchAgents/alpha.plist", "x"); // LaunchDaemons is missing
    home.writeTree({
        {".config/autostart/tray.desktop", "[Desktop Entry]\n"},
        {".config/autostart/old.desktop.disabled", "[Desktop Entry]\n"},
        {".config/systemd/user/sync.service", "[Service]\n"},
        {".config/systemd/user/other.timer", "[Timer]\n"},
    });

    const auto items = service().startupItems();
    std::vector<std::string> labels;
    for (const auto& item : items) labels.push_back(item.label);
    // other.timer is absent, since from the systemd folder just .service files are taken. An entry
    // file without a Name goes by its file name, so old.desktop.disabled becomes old.
    EXPECT_EQ(labels, (std::vector<std::string>{"Alpha", "alpha", "beta", "com.example.off", "com.example.sync", "folder", "old",
                                                "sync", "tray", "x.disabled"}));
    const auto& sync = find(items, "com.example.sync");
    EXPECT_EQ(sync.id, (home / "Library/LaunchAgents/com.example.sync.plist").string());
    EXPECT_TRUE(sync.isEnabled);
    EXPECT_FALSE(sync.isSystem);
    EXPECT_FALSE(find(items, "com.example.off").isEnabled);
    // Alpha from the home folder comes before alpha from the system folder, so index 1 is the
    // system item.
    EXPECT_TRUE(items[1].isSystem);
    EXPECT_FALSE(find(items, "old").isEnabled);
    EXPECT_EQ(find(items, "sync").kind, StartupItemKind::systemdUser);
}

// An autostart entry is listed by its Name in the interface's language (the file name when it
// has none), and only when it is meant for this desktop.
TEST_F(OptimizationServiceTest, AutostartEntriesGoByTheirLocalisedNameAndOnlyOnTheirDesktops) {
    // Must be set before the service lists its items, as OnlyShowIn and NotShowIn are judged
    // against it. The last entry below says xfce in lower case and still matches XFCE.
    test::EnvGuard desktop("XDG_CURRENT_DESKTOP", "XFCE");
    home.writeTree({
        {".config/autostart/notesapp.desktop",
         "[Desktop Entry]\nType=Application\nName=Notes\nName[zh_CN]=便笺\nExec=notesapp\n"},
        {".config/autostart/paused.desktop.disabled", "[Desktop Entry]\nType=Application\nName=Paused Sync\nExec=sync\n"},
        {".config/autostart/unnamed.desktop", "[Desktop Entry]\nType=Application\nExec=unnamed\n"},
        {".config/autostart/org.gnome.SettingsDaemon.A11ySettings.desktop",
         "[Desktop Entry]\nType=Application\nName=GNOME Settings Daemon's a11y-settings plugin\nOnlyShowIn=GNOME;\n"},
        {".config/autostart/elsewhere.desktop", "[Desktop Entry]\nType=Application\nName=Not here\nNotShowIn=XFCE;KDE;\n"},
        {".config/autostart/xfce-only.desktop", "[Desktop Entry]\nType=Application\nName=Xfce helper\nOnlyShowIn=xfce;\n"},
    });
    std::vector<std::string> labels;
    for (const auto& item : service().startupItems()) labels.push_back(item.label);
    // Sorted without regard to case: unnamed comes before Xfce helper, while plain byte order
    // would put the capital X first. The disabled entry goes by its Name just as an enabled one
    // does.
    EXPECT_EQ(labels, (std::vector<std::string>{"Paused Sync", "unnamed", "Xfce helper", "便笺"}));
}

TEST_F(OptimizationServiceTest, TogglesPropertyListBothWaysAndTwice) {
    home.write(
        "Library/LaunchAgents/agent.plist",
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>Label</key><string>com.example.job</string></dict></plist>");
    auto s = service();
    // The one item in the folders, copied out of the temporary list so it can be used afterwards.
    auto item = s.startupItems().front();

    // Nothing on this system starts a property list: switching one renames it and runs nothing.
    auto result = s.setEnabledNow(item, false);
    // The result holds the new path and an optional warning; nothing in the second place means the
    // switch was clean.
    EXPECT_EQ(result, (OptimizationService::ToggleResult{home / "Library/LaunchAgents/agent.plist.disabled", std::nullopt}));
    EXPECT_EQ(runner.calls.size(), 0u);

    // Asking again for the state the item has is a no-op.
    EXPECT_EQ(s.setEnabledNow(s.startupItems().front(), false).url, home / "Library/LaunchAgents/agent.plist.disabled");

    // The list is read again because the rename changed the path; the earlier item still names the
    // file without .disabled.
    result = s.setEnabledNow(s.startupItems().front(), true);
    EXPECT_EQ(result, (OptimizationService::ToggleResult{home / "Library/LaunchAgents/agent.plist", std::nullopt}));
    EXPECT_TRUE(std::filesystem::exists(home / "Library/LaunchAgents/agent.plist"));
    EXPECT_FALSE(std::filesystem::exists(home / "Library/LaunchAgents/agent.plist.disabled"));
    EXPECT_EQ(s.setEnabledNow(s.startupItems().front(), true).warning, std::nullopt);
    EXPECT_EQ(runner.calls.size(), 0u);
}

TEST_F(OptimizationServiceTest, ToggleFailures) {
    system.write("LaunchAgents/sys.plist", "x");
    home.write(".config/systemd/user/failing.service", "[Service]\n");
    home.write(".config/systemd/user/taken.service.disabled", "x");
    home.write(".config/systemd/user/taken.service", "y");
    auto s = service();
    const auto items = s.startupItems();

    // A system item is turned down before its file or a command is touched: no path, just a
    // warning that administrator rights are needed.
    EXPECT_EQ(s.setEnabledNow(find(items, "sys"), false),
              (OptimizationService::ToggleResult{std::nullopt, std::string("系统级项目需要管理员权限")}));
    EXPECT_TRUE(runner.calls.empty());

    // Command exits 5 silently: the file is still renamed.
    runner.answer.exitCode = 5;
    auto result = s.setEnabledNow(find(items, "failing"), false);
    EXPECT_EQ(result.url, home / ".config/systemd/user/failing.service.disabled");
    // The path is set and there is a warning too: the rename counts for the next login, while the
    // failed stop may leave the unit running now. With nothing on standard error, the text falls
    // back to the exit code.
    EXPECT_EQ(result.warning, std::optional<std::string>("已停用（下次登录不再启动）。当前会话可能仍在运行：退出码 5"));
    EXPECT_EQ(runner.calls.back(), (std::vector<std::string>{"systemctl", "--user", "stop", "--", "failing.service"}));

    // The exit code is still 5, but the child's own message, trimmed of spaces and newline, now
    // takes its place in the warning.
    runner.answer.standardError = "  Failed to start failing.service: Unit not found.\n";
    result = s.setEnabledNow(find(s.startupItems(), "failing"), true); // disabled now
    EXPECT_EQ(result.url, home / ".config/systemd/user/failing.service");
    EXPECT_EQ(result.warning, std::optional<std::string>(
                                  "已启用（将在下次登录完全生效）。systemctl：Failed to start failing.service: Unit not found."));

    // The target exists: nothing is overwritten and no command runs.
    const auto before = runner.calls.size();
    // Two items share the label taken, one for each file, so the loop picks the disabled one by
    // its state instead of using find.
    for (const auto& item : s.startupItems())
        if (item.label == "taken" && !item.isEnabled) {
            result = s.setEnabledNow(item, true);
            EXPECT_EQ(result.url, std::nullopt);
            ASSERT_TRUE(result.warning);
            // rfind with position 0 tests for a prefix. The reason after it is left open.
            EXPECT_EQ(result.warning->rfind("启用失败：", 0), 0u);
        }
    EXPECT_EQ(runner.calls.size(), before);
    // The enabled file still holds y; a rename over it would have left the x of the disabled one.
    EXPECT_EQ(*readFile(home / ".config/systemd/user/taken.service"), "y");

    // With started false the launch error is the failure text, whatever exit code and standard
    // error still hold from the steps above.
    runner.answer.started = false;
    runner.answer.error = "No such file or directory";
    EXPECT_EQ(test::failureText(s.runTool({"systemctl"})), "No such file or directory");
}

TEST_F(OptimizationServiceTest, SystemdUnitsAndAutostartEntries) {
    home.write(".config/systemd/user/sync.service", "[Service]\nExecStart=/usr/bin/sync-daemon\n");
    home.write(".config/autostart/tray.desktop", "[Desktop Entry]\nExec=tray\n");
    auto s = service();
    auto result = s.setEnabledNow(find(s.startupItems(), "sync"), false);
    EXPECT_EQ(result.url, home / ".config/systemd/user/sync.service.disabled");
    // The unit is named sync.service although the file now ends in .disabled. The -- ends the
    // options, so a unit name beginning with a dash could not be read as one.
    EXPECT_EQ(runner.calls.back(), (std::vector<std::string>{"systemctl", "--user", "stop", "--", "sync.service"}));
    result = s.setEnabledNow(find(s.startupItems(), "sync"), true);
    EXPECT_EQ(result.url, home / ".config/systemd/user/sync.service");
    EXPECT_EQ(runner.calls.back(), (std::vector<std::string>{"systemctl", "--user", "start", "--", "sync.service"}));

    // An autostart entry takes effect at login, so switching it is a rename alone and the number
    // of commands must not change.
    const auto calls = runner.calls.size();
    result = s.setEnabledNow(find(s.startupItems(), "tray"), false);
    EXPECT_EQ(result, (OptimizationService::ToggleResult{home / ".config/autostart/tray.desktop.disabled", std::nullopt}));
    EXPECT_EQ(runner.calls.size(), calls);
}

// Writes the /proc files of one process. The start time is field 22 of stat and is set to 1000 +
// pid, so process 100 starts at 1100. The command name holds a space on purpose: a parser that
// splits stat on blanks from the start would be one field off.
void writeProcess(const test::TempDir& home, int pid, int parent, const std::string& exe, const std::string& extraEnv = {}) {
    home.write("proc/" + std::to_string(pid) + "/stat", std::to_string(pid) + " (x y) S " + std::to_string(parent) +
                                                            " 1 1 0 -1 4194304 100 0 0 0 10 5 0 0 20 0 1 0 " +
                                                            std::to_string(1000 + pid) + " 1000 50\n");
    // The length is needed because the text begins with a NUL: one NUL, the six characters of
    // --flag and a closing NUL make 8. Without it the string would end up empty.
    home.write("proc/" + std::to_string(pid) + "/cmdline", exe + std::string("\0--flag\0", 8));
    home.write("proc/" + std::to_string(pid) + "/environ", "HOME=/x" + std::string(1, '\0') + extraEnv);
}

TEST_F(OptimizationServiceTest, RunningAppsFromProcessesAndDesktopEntries) {
    home.write(".local/share/applications/org.example.Editor.desktop",
               "[Desktop Entry]\nType=Application\nName=editor\nName[de]=Bearbeiter\nExec=/opt/editor/bin/editor %F\n");
    // The program to match is viewer: env and the variable assignment before it have to be
    // skipped. The process runs /usr/bin/viewer, so the folder does not matter when Exec gives a
    // bare name.
    home.write(".local/share/applications/org.example.Viewer.desktop",
               "[Desktop Entry]\nType=Application\nName=Viewer\nExec=env GDK_BACKEND=x11 viewer %u\n");
    // Has the same file name as the user's entry above, so the name Shadowed must not appear.
    system.write("applications/org.example.Viewer.desktop", "[Desktop Entry]\nType=Application\nName=Shadowed\nExec=viewer\n");
    system.write("applications/hidden.desktop",
                 "[Desktop Entry]\nType=Application\nName=Hidden\nNoDisplay=true\nExec=hiddenapp\n");
    // An entry that starts a shell must not turn a running bash into an application.
    system.write("applications/shell.desktop", "[Desktop Entry]\nType=Application\nName=Shell\nExec=bash -c x\n");
    // Exec names the flatpak launcher, not the program that runs. Process 500 is tied to this
    // entry by the FLATPAK_ID in its environment, as its path /app/bin/flat does not match.
    system.write("applications/com.example.Flat.desktop",
                 "[Desktop Entry]\nType=Application\nName=Flat App\nExec=/usr/bin/flatpak run com.example.Flat\n");
    writeProcess(home, 100, 1, "/opt/editor/bin/editor");
    writeProcess(home, 101, 100, "/opt/editor/bin/editor"); // helper of 100
    writeProcess(home, 200, 1, "/usr/bin/viewer");
    writeProcess(home, 300, 1, "/usr/bin/hiddenapp");
    writeProcess(home, 400, 1, "/bin/bash");
    writeProcess(home, 500, 1, "/app/bin/flat", std::string("FLATPAK_ID=com.example.Flat") + '\0');
    // Not a number, so it must be passed over when processes are listed.
    home.write("proc/self", "");

    const auto apps = service().runningApps();
    // Six processes give three applications: 101 is folded into its parent 100, and the hidden
    // entry and the shell are left out. The order ignores case, so editor comes before Flat App.
    ASSERT_EQ(apps.size(), 3u);
    EXPECT_EQ(apps[0].name, "editor");
    EXPECT_EQ(apps[0].pid, 100);
    EXPECT_EQ(apps[0].bundleID, "org.example.Editor");
    // 1000 + 100 from writeProcess. Together with the pid it identifies the process when quitting.
    EXPECT_EQ(apps[0].startTicks, 1100u);
    EXPECT_EQ(apps[0].iconPath, (home / ".local/share/applications/org.example.Editor.desktop").string());
    EXPECT_EQ(apps[1].name, "Flat App");
    EXPECT_EQ(apps[2].name, "Viewer");
}

// A process with its session and its whole command line.
void writeCommand(const test::TempDir& home, int pid, int parent, int session, const std::vector<std::string>& argv) {
    const std::string dir = "proc/" + std::to_string(pid) + "/";
    // The session number is written twice, as process group and as session. A process whose pid
    // equals it leads that session, as 900 and 950 do in the next test.
    home.write(dir + "stat", std::to_string(pid) + " (x) S " + std::to_string(parent) + " " + std::to_string(session) + " " +
                                 std::to_string(session) + " 0 -1 4194304 100 0 0 0 10 5 0 0 20 0 1 0 " +
                                 std::to_string(1000 + pid) + " 1000 50\n");
    std::string cmdline;
    // Each argument ends with its own NUL, as in the kernel's cmdline, so arguments with spaces
    // stay whole.
    for (const auto& word : argv) cmdline += word + '\0';
    home.write(dir + "cmdline", cmdline);
}

// The desktop's own pieces are never offered to quit, nor are its settings dialogs; an entry
// whose Exec passes arguments matches only a process that carries them. Names follow the
// interface language.
TEST_F(OptimizationServiceTest, RunningAppsLeaveTheDesktopAlone) {
    test::EnvGuard desktop("XDG_CURRENT_DESKTOP", "XFCE");
    // Process 920 is xfce4-panel without --preferences, so this entry does not fit it. Its
    // categories also mark it as a settings dialog.
    system.write("applications/panel-preferences.desktop",
                 "[Desktop Entry]\nType=Application\nName=Panel\nName[zh_CN]=面板\nExec=xfce4-panel --preferences\n"
                 "Categories=XFCE;GTK;Settings;DesktopSettings;X-XFCE-SettingsDialog;X-XFCE-PersonalSettings;\n"
                 "OnlyShowIn=XFCE;\n");
    // Process 930 runs exactly this Exec, so the settings categories are what must keep it out.
    system.write("applications/xfce-settings-manager.desktop",
                 "[Desktop Entry]\nType=Application\nName=Settings Manager\nExec=xfce4-settings-manager\n"
                 "Categories=XFCE;GTK;Settings;DesktopSettings;X-XFCE-SettingsDialog;\n");
    system.write("applications/window-manager.desktop", "[Desktop Entry]\nType=Application\nName=Window Manager\nExec=xfwm4\n");
    system.write("applications/session.desktop", "[Desktop Entry]\nType=Application\nName=Session\nExec=my-session\n");
    system.write("applications/chromium.desktop",
                 "[Desktop Entry]\nType=Application\nName=Chromium Web Browser\nName[zh_CN]=Chromium 网页浏览器\n"
                 "Name[zh]=Chromium 浏览器\nExec=/usr/bin/chromium %U\n");
    // Needs --incognito on the command line: it fits 950, while 940 falls to the plain Chromium
    // entry.
    system.write("applications/chromium-private.desktop",
                 "[Desktop Entry]\nType=Application\nName=Chromium (Incognito)\nExec=chromium --incognito %U\n");
    system.write("applications/kde-only.desktop",
                 "[Desktop Entry]\nType=Application\nName=KDE Only\nExec=kdeonly\nOnlyShowIn=KDE;\n");
    writeCommand(home, 900, 1, 900, {"my-session"}); // leads the desktop's session
    writeCommand(home, 910, 900, 900, {"xfwm4", "--replace"});
    writeCommand(home, 920, 900, 900, {"/usr/bin/xfce4-panel"});
    writeCommand(home, 930, 920, 900, {"xfce4-settings-manager"});
    // Started from the panel and in the desktop's session, yet still offered: belonging to that
    // session is not by itself a reason to leave a program out.
    writeCommand(home, 940, 920, 900, {"/usr/bin/chromium"});
    writeCommand(home, 950, 1, 950, {"chromium", "--incognito", "https://example.org"}); // leads its own session
    // Runs the program of an entry meant for KDE alone, and under XFCE it is not offered.
    writeCommand(home, 960, 1, 960, {"kdeonly"});
    home.write("proc/self", "");

    // Builds a new service on each call, after the language has been changed, and keeps pid and
    // name so both can be checked.
    auto names = [&] {
        std::vector<std::pair<int, std::string>> out;
        for (const auto& app : service().runningApps()) out.emplace_back(app.pid, app.name);
        return out;
    };
    using Rows = std::vector<std::pair<int, std::string>>;
    // The incognito entry has no translated Name, so it keeps the plain one in each language, and
    // it sorts first.
    EXPECT_EQ(names(), (Rows{{950, "Chromium (Incognito)"}, {940, "Chromium 网页浏览器"}}));
    OLocale::setCurrent(OLang::en);
    EXPECT_EQ(names(), (Rows{{950, "Chromium (Incognito)"}, {940, "Chromium Web Browser"}}));
    OLocale::setCurrent(OLang::zhHant); // no zh_TW: zh
    // The last row is process 940; its name comes from Name[zh], not from Name[zh_CN] or the plain
    // Name.
    EXPECT_EQ(names().back(), (std::pair<int, std::string>{940, "Chromium 浏览器"}));
}

// A file manager that draws the desktop, or any program the session starts as its own part,
// is the desktop: quitting it takes the icons or the panel away. Only the file manager's own
// windows are offered, whatever the drawer's program is called.
TEST_F(OptimizationServiceTest, RunningAppsNeverOfferWhatDrawsTheDesktopOrTheSession) {
    test::EnvGuard desktop("XDG_CURRENT_DESKTOP", "LXQt");
    // Menu entries of file managers and an app; the session's parts as its autostart entries
    // start them, and an app the user starts at login.
    const struct {
        const char* file;
        const char* exec;
        // Extra lines added to the entry as they stand; here they carry the marks of a session
        // module or of a program the session restarts.
        const char* more;
    } entries[] = {
        {"applications/pcmanfm.desktop", "pcmanfm %U", ""},
        {"applications/pcmanfm-qt.desktop", "pcmanfm-qt %U", ""},
        {"applications/caja.desktop", "caja %U", ""},
        {"applications/files.desktop", "filer %U", ""},
        {"applications/notes.desktop", "notes", ""},
        {"autostart/lxqt-desktop.desktop", "filer --profile=lxqt", "OnlyShowIn=LXQt;\nX-LXQt-Module=true\n"},
        {"autostart/files-daemon.desktop", "filer --daemon-mode", "X-GNOME-AutoRestart=true\n"},
        {"autostart/notes.desktop", "notes", ""},
    };
    // The Name is the file name without its suffix, so the entries have distinct names without a
    // column for them.
    for (const auto& e : entries)
        system.write(e.file, std::string("[Desktop Entry]\nType=Application\nName=") +
                                 std::filesystem::path(e.file).stem().string() + "\nExec=" + e.exec + "\n" + e.more);
    // The filer rows differ just in their arguments. 1050 and 1060 repeat the Exec of a marked
    // autostart entry and are held back; 1080 runs filer alone and is offered. Being in autostart
    // is not enough: the notes entry carries no mark, so 1090 is offered. Row 1040 shows that
    // neither another folder nor a value joined to --desktop hides what the process does.
    const struct {
        int pid;
        std::vector<std::string> argv;
        bool offered;
    } table[] = {
        {1010, {"/usr/bin/pcmanfm", "--desktop", "--profile", "LXDE"}, false},
        {1020, {"pcmanfm-qt", "--desktop", "--profile=lxqt"}, false},
        {1030, {"caja", "--force-desktop", "--no-default-window"}, false},
        {1040, {"/opt/other/pcmanfm-qt", "--desktop=lxqt"}, false},
        {1050, {"filer", "--profile=lxqt"}, false}, // a module of the session
        {1060, {"filer", "--daemon-mode"}, false},  // restarted by the session
        {1070, {"pcmanfm-qt", "/home/u/Documents"}, true},
        {1080, {"filer"}, true},
        {1090, {"notes"}, true},
    };
    // The processes share session 1000 and parent 1, so these cannot explain why one is offered
    // and another is not.
    for (const auto& row : table) writeCommand(home, row.pid, 1, 1000, row.argv);
    home.write("proc/self", "");
    // Built by hand because these autostart entries lie in a system folder that the fixture's
    // service() does not include.
    auto sources = OptimizationService::Sources{};
    sources.startupFolders = {{system / "autostart", true, StartupItemKind::autostart}};
    sources.applicationFolders = {system / "applications"};
    sources.root = home.path();
    sources.run = runner.runner();
    std::set<int> offered;
    for (const auto& app : OptimizationService(sources).runningApps()) offered.insert(app.pid);
    // A set holds a pid at most once, so the count is 1 when it is offered and 0 when not.
    for (const auto& row : table) EXPECT_EQ(offered.count(row.pid), row.offered ? 1u : 0u) << row.argv[0] << " " << row.pid;
}

TEST(OptimizationServiceQuitTest, QuitChecksStartTimeAndIgnoresVanishedProcesses) {
    test::TempDir home;
    OptimizationService::Sources sources;
    // The command runner is replaced too, so the service in this test can launch nothing real.
    sources.run = [](const auto&, const auto&) { return ChildResult{}; };
    const OptimizationService service(sources);

    const pid_t child = ::fork();
    // Has to stop on a failed fork: with -1 in child, the waitpid calls below would mean any
    // child, not this one.
    ASSERT_GE(child, 0);
    // The child sleeps until a signal ends it and must not go on into the test code; _exit leaves
    // without running the parent's exit handlers.
    if (child == 0) {
        ::pause();
        ::_exit(0);
    }
    // Reads the real process table to get the start time the kernel gave the child.
    const auto process = UserProcesses().read(child);
    ASSERT_TRUE(process);
    // Pids are reused, so quit compares the start time as well. One tick off means a different
    // process.
    service.quit(child, process->startTicks + 1); // another process's start time: left alone
    int status = 0;
    // With WNOHANG, 0 means the child exists and has not changed state, so it was not ended.
    EXPECT_EQ(::waitpid(child, &status, WNOHANG), 0);
    service.quit(child, process->startTicks);
    // Waits until the child is gone and reaps it; from here on its pid no longer names a process.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status));
    // The child ends by SIGTERM, which a program can catch to close down in order, and not by
    // SIGKILL.
    EXPECT_EQ(WTERMSIG(status), SIGTERM);

    service.quit(child, process->startTicks); // reaped: nothing happens
    EXPECT_FALSE(UserProcesses().read(child));
}

} // namespace
} // namespace ovra
