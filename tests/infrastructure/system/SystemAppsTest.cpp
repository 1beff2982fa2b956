// The apps of the system on a fixture root, and their removal through a fake PackageKit on a
// private bus; their user data is what the uninstaller's leftover matching finds in a fixture
// home in Chinese layout.
#include "FakeSafetyEngine.h"
#include "HomeAppRoots.h"
#include "SourceLanguage.h"
#include "common/ChildProcess.h"
#include "infrastructure/cleaning/LocalFileSystemService.h"
#include "infrastructure/system/SystemApps.h"
#include "infrastructure/system/UninstallerService.h"
#include "platform/FakePackageKit.h"
#include "platform/privileged/DpkgDatabase.h"
#include "platform/privileged/FlatpakSystemHelper.h"
#include "platform/privileged/PackageKitClient.h"
#include "testkit/FailureText.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>

namespace ovra {
namespace {

namespace fs = std::filesystem;

// A record of dpkg's status file.
std::string dpkgRecord(const std::string& package, const std::string& status, const std::string& extra = {}) {
    return "Package: " + package + "\nStatus: " + status + "\nArchitecture: amd64\n" + extra +
           "Version: 1.0-1\nMaintainer: x <x@example.org>\nDescription: d\n\n";
}

struct SystemRoot {
    test::TempDir root;
    SystemApps::Roots roots{root / "usr/share/applications", root / "var/lib/flatpak", root.path()};

    SystemRoot() {
        root.write("usr/share/applications/gimp.desktop", "[Desktop Entry]\nType=Application\nName=GIMP\nExec=gimp %U\n");
        root.write("usr/share/applications/org.gnome.Calculator.desktop",
                   "[Desktop Entry]\nType=Application\nName=计算器\nExec=gnome-calculator\n");
        root.write("usr/share/applications/mimeinfo.cache", "[MIME Cache]\n");
        root.write("usr/share/applications/helper.desktop",
                   "[Desktop Entry]\nType=Application\nName=Helper\nExec=h\nNoDisplay=true\n");
        root.write("var/lib/flatpak/app/org.videolan.VLC/x86_64/stable/active/files/bin/vlc", "");
        fs::create_directory_symlink("x86_64/stable", root / "var/lib/flatpak/app/org.videolan.VLC/current");
        root.write("var/lib/flatpak/exports/share/applications/org.videolan.VLC.desktop",
                   "[Desktop Entry]\nType=Application\nName=VLC\nExec=/usr/bin/flatpak run org.videolan.VLC\n");
        root.mkdir("var/lib/flatpak/app/org.broken.App"); // no "current": not installed for use
        root.write("var/lib/dpkg/status", dpkgRecord("gimp", "install ok installed") +
                                              dpkgRecord("gnome-calculator", "install ok installed", "Multi-Arch: same\n"));
        root.write("var/lib/dpkg/info/format", "1\n");
        root.write("var/lib/dpkg/info/gimp.list", "/.\n/usr\n/usr/share/applications/gimp.desktop\n");
        root.write("var/lib/dpkg/info/gnome-calculator:amd64.list", "/usr/share/applications/org.gnome.Calculator.desktop\n");
    }
};

TEST(SystemApps, PackagesAndSystemFlatpaksWithHowToRemoveThem) {
    if (!findProgram("dpkg-query")) GTEST_SKIP() << "no dpkg-query";
    SystemRoot sys;
    // The fixture's paths stand in for the system's: the dpkg lists name them as installed.
    sys.root.write("var/lib/dpkg/info/gimp.list", (sys.roots.applications / "gimp.desktop").string() + "\n");
    sys.root.write("var/lib/dpkg/info/gnome-calculator:amd64.list",
                   (sys.roots.applications / "org.gnome.Calculator.desktop").string() + "\n");
    const SystemApps apps(sys.roots);
    const auto list = apps.list();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].name, "GIMP");
    EXPECT_EQ(list[0].bundleID, "gimp");
    EXPECT_EQ(list[0].origin, InstalledApp::Origin::systemPackage);
    EXPECT_EQ(list[0].url, sys.roots.applications / "gimp.desktop");
    EXPECT_EQ(list[1].name, "计算器");
    EXPECT_EQ(list[1].bundleID, "org.gnome.Calculator");
    EXPECT_EQ(list[2].name, "VLC");
    EXPECT_EQ(list[2].origin, InstalledApp::Origin::systemFlatpak);
    EXPECT_EQ(list[2].flatpakRef, "app/org.videolan.VLC/x86_64/stable");

    EXPECT_EQ(apps.manualRemoval(list[0]), "可在终端运行「sudo apt remove gimp」删除");
    EXPECT_EQ(apps.manualRemoval(list[1]), "可在终端运行「sudo apt remove gnome-calculator」删除");
    EXPECT_EQ(apps.manualRemoval(list[2]), "可在终端运行「flatpak uninstall --system org.videolan.VLC」删除");
    InstalledApp unknown = list[0];
    unknown.url = sys.roots.applications / "local-build.desktop";
    EXPECT_EQ(apps.manualRemoval(unknown), "请用发行版的软件包管理器删除");
}

// The user's data of a system app: found by the same matching as for the user's own apps, in
// the XDG folders of the home; the app itself (a system file) is never an item.
TEST(SystemApps, UserLeftoversOfASystemAppInAChineseHome) {
    SystemRoot sys;
    test::TempDir home;
    home.write(".config/user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"$HOME/下载\"\n");
    home.write(".config/gimp/2.10/gimprc", "x");
    home.write(".cache/gimp/x", "x");
    home.write(".var/app/org.videolan.VLC/config/vlcrc", "x");
    home.write("下载/gimp-notes.txt", "x");
    // Autostart entries that start the apps, and one that starts another program.
    home.write(".config/autostart/gimp-at-login.desktop", "[Desktop Entry]\nType=Application\nName=G\nExec=gimp --no-splash\n");
    home.write(".config/autostart/media.desktop",
               "[Desktop Entry]\nType=Application\nName=M\nExec=/usr/bin/flatpak run --branch=stable org.videolan.VLC\n");
    home.write(".config/autostart/other.desktop",
               "[Desktop Entry]\nType=Application\nName=O\nExec=/usr/bin/flatpak run org.videolan.VLC.Plugin\n");
    home.write(".config/autostart/shell.desktop", "[Desktop Entry]\nType=Application\nName=S\nExec=sh -c gimp\n");
    auto fs = std::make_shared<LocalFileSystemService>();
    auto safety = std::make_shared<test::FakeSafetyEngine>();
    const auto roots = test::homeDataRoots(home.path());
    const UninstallerService uninstaller(fs, safety, home.path(), roots);
    const auto list = SystemApps(sys.roots).list();
    // The installed app belongs to its service, never to the Trash.
    // Checked ("+") where the entry names the app for sure; a package's command may be another's.
    auto leftovers = [&](const InstalledApp& app) {
        std::vector<std::string> out;
        for (const auto& item : uninstaller.uninstallTargets(app))
            out.push_back(item.url.lexically_relative(home.path()).string() + (item.isSelected ? " +" : " -"));
        std::sort(out.begin(), out.end());
        return out;
    };
    EXPECT_EQ(leftovers(list[0]),
              (std::vector<std::string>{".cache/gimp -", ".config/autostart/gimp-at-login.desktop -", ".config/gimp -"}));
    EXPECT_EQ(leftovers(list[2]), (std::vector<std::string>{".config/autostart/media.desktop +", ".var/app/org.videolan.VLC +"}));
}

// The uninstaller's list on a stock desktop: the system's apps beside the user's own, each
// saying where it comes from; a user's entry standing in for a package's is not an app of its
// own but goes with the package.
TEST(SystemApps, TheUninstallerListsThemBesideTheUsersOwnApps) {
    if (!findProgram("dpkg-query")) GTEST_SKIP() << "no dpkg-query";
    SystemRoot sys;
    test::TempDir home;
    home.write(".local/share/applications/gimp.desktop", "[Desktop Entry]\nType=Application\nName=GIMP (mine)\nExec=gimp\n");
    home.write(".local/share/applications/org.example.Mail.desktop", "[Desktop Entry]\nType=Application\nName=Mail\nExec=mail\n");
    home.write(".config/gimp/gimprc", "x");
    auto roots = test::homeAppRoots(home.path());
    roots.bundleFolders = {home / "Applications"};
    roots.system = sys.roots;
    const UninstallerService uninstaller(std::make_shared<LocalFileSystemService>(), std::make_shared<test::FakeSafetyEngine>(),
                                         home.path(), roots);
    const auto apps = uninstaller.listApps();
    std::vector<std::pair<std::string, InstalledApp::Origin>> seen;
    for (const auto& a : apps) seen.emplace_back(a.name, a.origin);
    using O = InstalledApp::Origin;
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, O>>{
                        {"GIMP", O::systemPackage}, {"Mail", O::user}, {"VLC", O::systemFlatpak}, {"计算器", O::systemPackage}}));
    std::vector<fs::path> gimpItems;
    for (const auto& item : uninstaller.uninstallTargets(apps[0])) gimpItems.push_back(item.url);
    EXPECT_EQ(gimpItems, (std::vector<fs::path>{home / ".local/share/applications/gimp.desktop", home / ".config/gimp"}));

    // A package's size is dpkg's installed size of it; an entry no installed package owns
    // measures as itself.
    sys.root.write("var/lib/dpkg/info/gimp.list", "/.\n" + (sys.roots.applications / "gimp.desktop").string() + "\n");
    sys.root.write("var/lib/dpkg/info/gnome-calculator:amd64.list",
                   (sys.roots.applications / "org.gnome.Calculator.desktop").string() + "\n");
    sys.root.write("var/lib/dpkg/status",
                   dpkgRecord("gimp", "install ok installed", "Installed-Size: 20480\n") +
                       dpkgRecord("gnome-calculator", "deinstall ok config-files", "Multi-Arch: same\nInstalled-Size: 9000\n"));
    const auto sized = uninstaller.listApps();
    EXPECT_EQ(uninstaller.appSize(sized[0]), 20480 * 1024);
    EXPECT_GT(uninstaller.appSize(sized[3]), 0);
    EXPECT_LT(uninstaller.appSize(sized[3]), 1 << 20);

    roots.system.reset(); // only the user's own
    const UninstallerService userOnly(std::make_shared<LocalFileSystemService>(), std::make_shared<test::FakeSafetyEngine>(),
                                      home.path(), roots);
    std::vector<std::string> names;
    for (const auto& a : userOnly.listApps()) names.push_back(a.name);
    EXPECT_EQ(names, (std::vector<std::string>{"GIMP (mine)", "Mail"}));
}

// A package whose entry lies in a sub-folder ("vendor/tool.desktop", id "vendor-tool"): the
// user's entry of that id goes with it, wherever it lies in the user's folder; the user's own
// "tool.desktop" is an app of its own and never offered with the package.
TEST(SystemApps, TheUsersStandInOfAPackageInASubFolderIsFoundByItsDesktopId) {
    const std::string entry = "[Desktop Entry]\nType=Application\nExec=tool\nName=";
    for (const char* standIn : {"vendor-tool.desktop", "vendor/tool.desktop"}) {
        SCOPED_TRACE(standIn);
        SystemRoot sys;
        sys.root.write("usr/share/applications/vendor/tool.desktop", entry + "Vendor Tool\n");
        test::TempDir home;
        home.write(".local/share/applications/tool.desktop", "[Desktop Entry]\nType=Application\nExec=mytool\nName=My Tool\n");
        home.write(std::string(".local/share/applications/") + standIn, entry + "Vendor Tool (mine)\n");
        auto roots = test::homeAppRoots(home.path());
        roots.bundleFolders = {home / "Applications"};
        roots.system = sys.roots;
        const UninstallerService uninstaller(std::make_shared<LocalFileSystemService>(),
                                             std::make_shared<test::FakeSafetyEngine>(), home.path(), roots);
        const auto apps = uninstaller.listApps();
        const auto tool =
            std::find_if(apps.begin(), apps.end(), [](const InstalledApp& a) { return a.bundleID == "vendor-tool"; });
        ASSERT_NE(tool, apps.end());
        EXPECT_EQ(tool->origin, InstalledApp::Origin::systemPackage);
        EXPECT_TRUE(std::any_of(apps.begin(), apps.end(), [](const InstalledApp& a) { return a.name == "My Tool"; }));
        std::vector<fs::path> items;
        for (const auto& item : uninstaller.uninstallTargets(*tool)) items.push_back(item.url);
        EXPECT_EQ(items, (std::vector<fs::path>{home / ".local/share/applications" / standIn}));
    }
}

// On an Xfce desktop in Chinese: the desktop's settings dialogs are part of it, not apps to
// remove; names read in the interface language, while the app's folders are still found by the
// name its maker wrote.
TEST(SystemApps, DesktopSettingsAreNoAppsAndNamesAreTranslated) {
    test::SourceLanguage language;
    test::EnvGuard desktop("XDG_CURRENT_DESKTOP", "XFCE");
    SystemRoot sys;
    sys.root.write("usr/share/applications/panel-preferences.desktop",
                   "[Desktop Entry]\nType=Application\nName=Panel\nName[zh_CN]=面板\nExec=xfce4-panel --preferences\n"
                   "Categories=XFCE;GTK;Settings;DesktopSettings;X-XFCE-SettingsDialog;X-XFCE-PersonalSettings;\n"
                   "OnlyShowIn=XFCE;\n");
    sys.root.write("usr/share/applications/xfce-display-settings.desktop",
                   "[Desktop Entry]\nType=Application\nName=Display\nExec=xfce4-display-settings\n"
                   "Categories=XFCE;GTK;Settings;HardwareSettings;X-XFCE-SettingsDialog;X-XFCE-HardwareSettings;\n");
    sys.root.write("usr/share/applications/org.gnome.Settings.desktop",
                   "[Desktop Entry]\nType=Application\nName=Settings\nExec=gnome-control-center\nOnlyShowIn=GNOME;Unity;\n");
    sys.root.write("usr/share/applications/chromium.desktop",
                   "[Desktop Entry]\nType=Application\nName=Chromium Web Browser\nName[zh_CN]=Chromium 网页浏览器\n"
                   "Exec=/usr/bin/chromium %U\n");
    test::TempDir home;
    home.write(".local/share/applications/notesapp.desktop",
               "[Desktop Entry]\nType=Application\nName=NotesApp\nName[zh_CN]=笔记\nName[zh]=笔记本\nExec=notesapp\n");
    home.write(".config/NotesApp/notes.db", "x");
    auto roots = test::homeAppRoots(home.path());
    roots.system = sys.roots;
    const UninstallerService uninstaller(std::make_shared<LocalFileSystemService>(), std::make_shared<test::FakeSafetyEngine>(),
                                         home.path(), roots);
    auto names = [&] {
        std::vector<std::string> out;
        for (const auto& a : uninstaller.listApps()) out.push_back(a.name);
        return out;
    };
    EXPECT_EQ(names(), (std::vector<std::string>{"Chromium 网页浏览器", "GIMP", "VLC", "笔记", "计算器"}));
    const auto apps = uninstaller.listApps();
    const auto notes = std::find_if(apps.begin(), apps.end(), [](const InstalledApp& a) { return a.bundleID == "notesapp"; });
    ASSERT_NE(notes, apps.end());
    std::vector<fs::path> items;
    for (const auto& item : uninstaller.uninstallTargets(*notes)) items.push_back(item.url);
    EXPECT_EQ(items, (std::vector<fs::path>{home / ".local/share/applications/notesapp.desktop", home / ".config/NotesApp"}));

    OLocale::setCurrent(OLang::en);
    EXPECT_EQ(names(), (std::vector<std::string>{"Chromium Web Browser", "GIMP", "NotesApp", "VLC", "计算器"}));
    OLocale::setCurrent(OLang::zhHant); // no zh_TW: zh
    EXPECT_EQ(names(), (std::vector<std::string>{"Chromium Web Browser", "GIMP", "VLC", "笔记本", "计算器"}));
}

// PackageKit's word is checked against dpkg's record, before (the package it names must be the
// one dpkg says owns the entry, and the only one) and after (dpkg's record must say the package
// is gone, whatever became of its desktop entry): any doubt is a failure, with nothing of the
// user's moved.
TEST(SystemApps, RemovalGoesThroughPackageKitAndCountsOnlyWhatDpkgConfirms) {
    test::PrivateSessionBus bus;
    if (bus.address().empty()) GTEST_SKIP() << "no dbus-daemon";
    if (!findProgram("dpkg-query")) GTEST_SKIP() << "no dpkg-query";
    SystemRoot sys;
    const auto list = SystemApps(sys.roots).list();
    const InstalledApp gimp = list[0];
    const std::string entry = gimp.url.string();
    const fs::path admin = sys.root / "var/lib/dpkg";
    const auto dpkg = std::make_shared<const DpkgDatabase>(admin);

    const SystemAppRemover none(std::make_shared<PackageKitClient>(bus.address(), 3000),
                                std::make_shared<FlatpakSystemHelper>(bus.address(), 3000), dpkg);
    EXPECT_FALSE(none.canRemove(gimp));
    EXPECT_EQ(test::failureText(none.remove(gimp)), "没有 PackageKit");
    EXPECT_EQ(test::failureText(none.remove(list[2])), "没有 Flatpak 系统助手");

    test::FakePackageKit fake;
    fake.gimpEntry = QString::fromStdString(entry);
    ASSERT_TRUE(fake.serveOn(bus));
    const SystemAppRemover remover(std::make_shared<PackageKitClient>(bus.address(), 3000),
                                   std::make_shared<FlatpakSystemHelper>(bus.address(), 3000), dpkg);
    EXPECT_TRUE(remover.canRemove(gimp));

    const QString gimpID = QStringLiteral("gimp;2.10.34-1;amd64;installed:debian");
    const QString libcID = QStringLiteral("libc6;2.36-9;amd64;installed:debian");
    const std::string installed = "Package: gimp\nStatus: install ok installed\nArchitecture: amd64\nVersion: 2.10.34-1\n"
                                  "Maintainer: x <x@example.org>\nDescription: d\n";
    const std::string configFiles = "Package: gimp\nStatus: deinstall ok config-files\nArchitecture: amd64\n"
                                    "Version: 2.10.34-1\nMaintainer: x <x@example.org>\nDescription: d\n";
    // Another package stays recorded, so that gimp's missing record says it is gone.
    const std::string others = "\n" + dpkgRecord("libc6", "install ok installed");
    enum class Does { removeAll, keepEntry, entryOnly, emptyDatabase, nothing };
    const struct {
        const char* what;
        QStringList named;    // what SearchFiles answers
        std::string dpkgList; // dpkg's file list of gimp
        Does does;            // what a successful RemovePackages does on the machine
        bool refuse;
        QStringList removed; // what RemovePackages was asked for
        std::string failure; // empty: removed
    } cases[] = {
        {"removed", {gimpID}, entry + "\n", Does::removeAll, false, {gimpID}, ""},
        {"only configuration files left", {gimpID}, entry + "\n", Does::keepEntry, false, {gimpID}, ""},
        {"only the desktop entry gone",
         {gimpID},
         entry + "\n",
         Does::entryOnly,
         false,
         {gimpID},
         "PackageKit 报告已删除，但 gimp 仍已安装，未移动任何文件"},
        {"dpkg's record unreadable afterwards",
         {gimpID},
         entry + "\n",
         Does::emptyDatabase,
         false,
         {gimpID},
         "PackageKit 报告已删除，但无法从 dpkg 的记录确认 gimp 已删除，未移动任何文件"},
        {"success without removing",
         {gimpID},
         entry + "\n",
         Does::nothing,
         false,
         {gimpID},
         "PackageKit 报告已删除，但 gimp 仍已安装，未移动任何文件"},
        {"another package",
         {libcID},
         entry + "\n",
         Does::removeAll,
         false,
         {},
         "PackageKit 给出的软件包 libc6 不是 dpkg 记录的 gimp，未删除任何内容"},
        {"several packages",
         {libcID, gimpID},
         entry + "\n",
         Does::removeAll,
         false,
         {},
         "PackageKit 说 " + entry + " 属于多个软件包，未删除任何内容"},
        {"dpkg knows no owner",
         {gimpID},
         "/usr/bin/gimp\n",
         Does::removeAll,
         false,
         {},
         "无法从 dpkg 的记录确认 " + entry + " 属于哪个软件包，未删除任何内容"},
        {"no package named", {}, entry + "\n", Does::removeAll, false, {}, "没有已安装的软件包包含 " + entry},
        {"declined", {gimpID}, entry + "\n", Does::removeAll, true, {gimpID}, "Not authorized"},
    };
    for (const auto& c : cases) {
        sys.root.write("usr/share/applications/gimp.desktop", "[Desktop Entry]\nType=Application\nName=GIMP\nExec=gimp %U\n");
        sys.root.write("var/lib/dpkg/status", installed + others);
        sys.root.write("var/lib/dpkg/info/gimp.list", c.dpkgList);
        {
            std::lock_guard lock(fake.mutex);
            fake.owners = c.named;
            fake.refuse = c.refuse;
            fake.removed.clear();
            fake.onRemove = [&, does = c.does] {
                if (does == Does::nothing) return;
                if (does != Does::keepEntry) fs::remove(gimp.url);
                if (does == Does::entryOnly) return; // dpkg still records gimp installed
                const std::string left = does == Does::removeAll       ? others
                                         : does == Does::emptyDatabase ? std::string()
                                                                       : configFiles + others;
                sys.root.write("var/lib/dpkg/status", left);
                sys.root.write("var/lib/dpkg/info/gimp.list", "");
            };
        }
        const auto removed = remover.remove(gimp);
        EXPECT_EQ(test::failureText(removed).value_or(""), c.failure) << c.what;
        std::lock_guard lock(fake.mutex);
        EXPECT_EQ(fake.removed, c.removed) << c.what;
    }
    // The service quits during the removal: a failure at once, saying so.
    sys.root.write("var/lib/dpkg/status", installed + others);
    sys.root.write("var/lib/dpkg/info/gimp.list", entry + "\n");
    {
        std::lock_guard lock(fake.mutex);
        fake.owners = {gimpID};
        fake.refuse = false;
        fake.leaveDuringRemoval = true;
    }
    EXPECT_EQ(test::failureText(remover.remove(gimp)), "PackageKit 在删除过程中退出，未移动任何文件");
}

} // namespace
} // namespace ovra
