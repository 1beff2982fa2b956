// The uninstaller over the real services, in the test's own home folder: a Flatpak installed
// for the user, an AppImage and a desktop entry, each with what it leaves behind; and a system
// package of a fixture system, removed through a fake PackageKit on a private bus.
#include "common/ChildProcess.h"
#include "design/locale/Localization.h"
#include "domain/CleaningEngine.h"
#include "features/apps/UninstallerModel.h"
#include "infrastructure/OvraEnvironment.h"
#include "infrastructure/cleaning/HistoryStore.h"
#include "model/SessionRig.h"
#include "platform/FakePackageKit.h"
#include "platform/settings/Defaults.h"
#include "testkit/TempDir.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>

using namespace ovra;
using namespace ovra::test;
namespace fs = std::filesystem;

namespace {

fs::path env(const char* name) { return fs::path(std::getenv(name)); }

struct UninstallerHomeTest : ::testing::Test {
    fs::path home = env("HOME");
    fs::path data = env("XDG_DATA_HOME"), config = env("XDG_CONFIG_HOME"), cache = env("XDG_CACHE_HOME");
    QTemporaryDir settingsDir;
    QTemporaryDir systemDir; // the machine's folders: no system apps unless a test adds them
    fs::path systemRoot = systemDir.path().toStdString();
    std::shared_ptr<OvraEnvironment> environment;

    std::shared_ptr<OvraEnvironment> makeEnvironment(const std::string& systemBus) {
        OvraEnvironment::Components components;
        components.defaults = std::make_shared<Defaults>(settingsDir.path() + "/Ovra.conf");
        components.home = home;
        components.historyDirectory = settingsDir.path().toStdString();
        components.systemRoot = systemRoot;
        components.systemBusAddress = systemBus;
        return std::make_shared<OvraEnvironment>(std::move(components));
    }

    void SetUp() override {
        // A Flatpak for the user, with its exported entry and its sandbox data.
        writeFile(data / "flatpak/app/org.example.Notes/current/active/files/bin/notes", std::string(5000, 'n'));
        writeFile(data / "flatpak/exports/share/applications/org.example.Notes.desktop",
                  "[Desktop Entry]\nType=Application\nName=Notes\nExec=notes\n");
        writeFile(home / ".var/app/org.example.Notes/config/notes.conf", "theme=dark\n");
        // An AppImage, with a settings folder under its name.
        writeFile(home / "Applications/Sketch.AppImage", std::string(8000, 's'));
        writeFile(config / "Sketch/sketch.ini", "a=1\n");
        // A desktop entry of the user's own, with folders named after its identifier.
        writeFile(data / "applications/org.example.Mail.desktop", "[Desktop Entry]\nType=Application\nName=Mail\nExec=mail\n");
        writeFile(config / "org.example.Mail/accounts", "x\n");
        writeFile(cache / "org.example.Mail/c1", std::string(3000, 'c'));

        // No system bus: a test never reaches the machine's services.
        environment = makeEnvironment("unix:path=" + (systemRoot / "no-bus").string());
    }

    // The Trash entries whose .trashinfo names a location inside `folder`.
    std::vector<RestorableItem> trashedFrom(const fs::path& folder) {
        std::vector<RestorableItem> out;
        const fs::path trash = data / "Trash";
        if (!fs::exists(trash / "info")) return out;
        for (const auto& info : fs::directory_iterator(trash / "info")) {
            std::ifstream in(info.path());
            std::string line;
            while (std::getline(in, line)) {
                if (line.rfind("Path=", 0) != 0) continue;
                const fs::path original = QUrl::fromPercentEncoding(QByteArray::fromStdString(line.substr(5))).toStdString();
                if (original.native().rfind(folder.native(), 0) == 0)
                    out.push_back({original, trash / "files" / info.path().stem()});
            }
        }
        return out;
    }
};

std::vector<std::string> paths(const std::vector<CleanableItem>& items) {
    std::vector<std::string> out;
    for (const auto& i : items) out.push_back(i.url.string());
    return out;
}

TEST_F(UninstallerHomeTest, ListsEachKindWithItsLeftoversThenTrashesOneAndPutsItBack) {
    UninstallerModel model(UninstallerServices::live(environment));
    model.load();
    ASSERT_TRUE(waitUntil([&] { return !model.loading() && !model.apps().empty() && model.apps().front().size > 0; }));

    auto find = [&](const std::string& name) -> std::optional<InstalledApp> {
        for (const auto& a : model.apps())
            if (a.name == name) return a;
        return std::nullopt;
    };
    const auto notes = find("Notes"), sketch = find("Sketch"), mail = find("Mail");
    ASSERT_TRUE(notes && sketch && mail);
    EXPECT_GT(notes->size, 0);
    EXPECT_GT(sketch->size, 0);

    const struct {
        InstalledApp app;
        std::vector<std::string> expected; // in the service's order
        std::vector<bool> checked;
    } cases[] = {
        {*notes,
         {(data / "flatpak/app/org.example.Notes").string(), (home / ".var/app/org.example.Notes").string()},
         {true, true}},
        {*sketch, {(home / "Applications/Sketch.AppImage").string(), (config / "Sketch").string()}, {true, false}},
        {*mail,
         {(data / "applications/org.example.Mail.desktop").string(), (config / "org.example.Mail").string(),
          (cache / "org.example.Mail").string()},
         {true, true, true}},
    };
    for (const auto& c : cases) {
        model.select(c.app);
        ASSERT_TRUE(waitUntil([&] { return !model.targets().empty() && model.targets()[0].url == c.app.url; })) << c.app.name;
        EXPECT_EQ(paths(model.targets()), c.expected) << c.app.name;
        for (std::size_t i = 0; i < c.checked.size() && i < model.targets().size(); ++i)
            EXPECT_EQ(model.targets()[i].isSelected, c.checked[i]) << c.app.name << " " << i;
    }

    // Remove the Flatpak with its data.
    model.select(*notes);
    ASSERT_TRUE(waitUntil([&] { return !model.targets().empty() && model.targets()[0].url == notes->url; }));
    const auto removed = model.targets();
    model.uninstall();
    ASSERT_TRUE(waitUntil([&] { return !model.working(); }));
    EXPECT_EQ(model.lastRemovedCount(), 2);
    EXPECT_GT(*model.lastFreed(), 5000);
    for (const auto& t : removed) EXPECT_FALSE(fs::exists(fs::symlink_status(t.url))) << t.url;
    ASSERT_TRUE(waitUntil([&] { return !model.loading(); }));
    EXPECT_FALSE(find("Notes"));
    EXPECT_TRUE(find("Sketch"));

    const auto history = environment->history()->recent(1);
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].module, oLocF("卸载 · %@", std::string("Notes")));
    EXPECT_EQ(history[0].removedCount, 2);
    EXPECT_EQ(history[0].permanentCount, 0);
    EXPECT_TRUE(history[0].canUndo());

    // What went is in the user's Trash, with entries that put it back where it was; the record
    // names exactly those, and the history's undo puts them back.
    CleaningReport fromTrash;
    for (const auto& base : {data / "flatpak/app", home / ".var/app"}) {
        const auto items = trashedFrom(base / "org.example.Notes");
        fromTrash.restorable.insert(fromTrash.restorable.end(), items.begin(), items.end());
    }
    ASSERT_EQ(fromTrash.restorable.size(), 2u);
    auto recorded = history[0].restorable;
    const auto byOriginal = [](const RestorableItem& a, const RestorableItem& b) { return a.originalURL < b.originalURL; };
    std::sort(recorded.begin(), recorded.end(), byOriginal);
    std::sort(fromTrash.restorable.begin(), fromTrash.restorable.end(), byOriginal);
    EXPECT_EQ(recorded, fromTrash.restorable);
    const auto undone = environment->cleaningEngine()->undo(CleaningReport{.removedCount = history[0].removedCount,
                                                                           .reclaimedBytes = history[0].reclaimedBytes,
                                                                           .failures = {},
                                                                           .restorable = history[0].restorable});
    EXPECT_TRUE(undone.allSucceeded());
    EXPECT_TRUE(fs::exists(data / "flatpak/app/org.example.Notes/current/active/files/bin/notes"));
    EXPECT_TRUE(fs::exists(home / ".var/app/org.example.Notes/config/notes.conf"));
    model.load();
    ASSERT_TRUE(waitUntil([&] { return !model.loading() && find("Notes") && find("Notes")->size > 0; }));
}

TEST_F(UninstallerHomeTest, ASystemPackageGoesThroughPackageKitThenItsLeftoversToTheTrash) {
    PrivateSessionBus bus;
    if (bus.address().empty()) GTEST_SKIP() << "no dbus-daemon";
    const fs::path entry = systemRoot / "usr/share/applications/gimp.desktop";
    writeFile(entry, "[Desktop Entry]\nType=Application\nName=GIMP\nExec=gimp %U\n");
    writeFile(config / "gimp/2.10/gimprc", "x\n");
    writeFile(cache / "gimp/thumb", std::string(4000, 't'));
    if (!findProgram("dpkg-query")) GTEST_SKIP() << "no dpkg-query";
    // dpkg's record of the fixture system: the GIMP package owns its entry.
    writeFile(systemRoot / "var/lib/dpkg/status", "Package: gimp\nStatus: install ok installed\nArchitecture: amd64\n"
                                                  "Version: 2.10.34-1\nMaintainer: x <x@example.org>\nDescription: d\n");
    writeFile(systemRoot / "var/lib/dpkg/info/gimp.list", entry.string() + "\n");
    FakePackageKit packageKit;
    packageKit.gimpEntry = QString::fromStdString(entry.string());
    ASSERT_TRUE(packageKit.serveOn(bus));
    environment = makeEnvironment(bus.address());

    UninstallerModel model(UninstallerServices::live(environment));
    model.load();
    ASSERT_TRUE(waitUntil([&] { return !model.loading() && !model.apps().empty(); }));
    std::optional<InstalledApp> gimp;
    for (const auto& a : model.apps())
        if (a.name == "GIMP") gimp = a;
    ASSERT_TRUE(gimp);
    EXPECT_EQ(gimp->origin, InstalledApp::Origin::systemPackage);
    model.select(*gimp);
    ASSERT_TRUE(waitUntil([&] { return model.targetsMatchSelection(); }));
    // Found by a single word, the leftovers start unchecked; the package itself is no item.
    EXPECT_EQ(paths(model.targets()), (std::vector<std::string>{(config / "gimp").string(), (cache / "gimp").string()}));
    EXPECT_FALSE(model.removalAdvice());
    model.toggleAllTargets(true);

    // Declined in polkit: the package stays, nothing moves, nothing is recorded.
    {
        std::lock_guard lock(packageKit.mutex);
        packageKit.refuse = true;
    }
    model.uninstall();
    ASSERT_TRUE(waitUntil([&] { return !model.working(); }));
    EXPECT_EQ(model.lastFailure(), "Not authorized");
    EXPECT_TRUE(fs::exists(config / "gimp/2.10/gimprc"));
    EXPECT_TRUE(fs::exists(cache / "gimp/thumb"));
    EXPECT_TRUE(trashedFrom(config / "gimp").empty());
    EXPECT_TRUE(trashedFrom(cache / "gimp").empty());
    EXPECT_TRUE(environment->history()->recent(1).empty());

    // A success that removed nothing: the package is still there, so its data stays too.
    {
        std::lock_guard lock(packageKit.mutex);
        packageKit.refuse = false;
    }
    model.uninstall();
    ASSERT_TRUE(waitUntil([&] { return !model.working(); }));
    EXPECT_EQ(model.lastFailure(), oLocF("PackageKit 报告已删除，但 %@ 仍已安装，未移动任何文件", {std::string("gimp")}));
    EXPECT_TRUE(fs::exists(config / "gimp/2.10/gimprc"));
    EXPECT_TRUE(fs::exists(cache / "gimp/thumb"));
    EXPECT_TRUE(trashedFrom(config / "gimp").empty());
    EXPECT_TRUE(environment->history()->recent(1).empty());

    {
        std::lock_guard lock(packageKit.mutex);
        packageKit.removed.clear();
        // Removed, its configuration files kept: dpkg's record says so (in the test's own folder).
        packageKit.onRemove = [root = systemRoot] {
            writeFile(root / "var/lib/dpkg/status", "Package: gimp\nStatus: deinstall ok config-files\nArchitecture: amd64\n"
                                                    "Version: 2.10.34-1\nMaintainer: x <x@example.org>\nDescription: d\n");
            writeFile(root / "var/lib/dpkg/info/gimp.list", "");
        };
    }
    model.uninstall();
    ASSERT_TRUE(waitUntil([&] { return !model.working(); }));
    EXPECT_FALSE(model.lastFailure());
    {
        std::lock_guard lock(packageKit.mutex);
        EXPECT_EQ(packageKit.removed, QStringList{QStringLiteral("gimp;2.10.34-1;amd64;installed:debian")});
    }
    EXPECT_FALSE(fs::exists(config / "gimp"));
    EXPECT_FALSE(fs::exists(cache / "gimp"));
    EXPECT_EQ(model.lastRemovedCount(), 3); // the package and its two leftovers
    const auto history = environment->history()->recent(1);
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].module, oLocF("卸载 · %@", std::string("GIMP")));
    EXPECT_EQ(history[0].removedCount, 3);
    EXPECT_TRUE(history[0].canUndo());
    auto trashed = trashedFrom(config / "gimp");
    const auto fromCache = trashedFrom(cache / "gimp");
    trashed.insert(trashed.end(), fromCache.begin(), fromCache.end());
    EXPECT_EQ(trashed.size(), 2u);
    EXPECT_EQ(history[0].restorable.size(), 2u);
    EXPECT_TRUE(fs::exists(entry)); // the system's files are the service's business
}

} // namespace
