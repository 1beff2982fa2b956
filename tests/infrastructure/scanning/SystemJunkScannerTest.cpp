/*
 * Checks the scanners that turn cleanup definitions into junk and privacy findings. The first
 * tests use small handmade definitions, with a fake safety engine where a whole scan runs; the
 * later ones run the bundled definitions against DefaultSafetyEngine. In the scans, files are
 * written below a home folder first, then a scanner is built from definitions, file system, safety
 * engine and home, and its result is searched by group id or item path. For system junk, the lists
 * of running and installed applications can be injected, which keeps those tests independent of
 * the machine.
 */
#include "FakeSafetyEngine.h"
#include "ScannerFixture.h"
#include "common/Paths.h"
#include "domain/DefaultSafetyEngine.h"
#include "domain/DefinitionsLibrary.h"
#include "infrastructure/cleaning/LocalFileSystemService.h"
#include "infrastructure/scanning/DefinitionScanEngine.h"
#include "infrastructure/scanning/PrivacyScanner.h"
#include "infrastructure/scanning/SystemJunkScanner.h"

#include <fstream>
#include <gtest/gtest.h>

namespace ovra {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// The title is taken from d.id, not from the parameter, which has already been moved from at that
// point. Fields not set here keep their defaults.
CleanupDefinition def(std::string id, std::string category, std::vector<std::string> paths) {
    CleanupDefinition d;
    d.id = std::move(id);
    d.category = std::move(category);
    d.title = d.id;
    d.paths = std::move(paths);
    return d;
}

// Keeps the order of the groups, so comparing with a list checks their order too.
std::vector<std::string> ids(const ScanResult& r) {
    std::vector<std::string> out;
    for (auto& g : r.groups) out.push_back(g.id);
    return out;
}

// Points into r, so the result must outlive the pointer. Null means that no group has this id.
const ScanResultGroup* group(const ScanResult& r, const std::string& id) {
    for (auto& g : r.groups)
        if (g.id == id) return &g;
    return nullptr;
}

TEST(SystemJunkScanner, OrphanTest) {
    auto installed = [](const std::string& id) { return id == "org.example.Editor"; };
    struct Case {
        const char* id;
        bool orphan;
    };
    // An id of two parts, or one with a space, isn't judged at all, and com.apple counts as
    // Apple's in any case and behind a group. prefix. A last part that is exactly Widget or
    // QuickLook marks an extension, while MyWidget is an ordinary name. Anything below an
    // installed id belongs to it, but sharing only org.example with one is no protection.
    for (auto [id, orphan] : std::initializer_list<Case>{
             {"org.gone.App", true},
             {"org.gone", false},
             {"org.gone.My App", false},
             {"COM.Apple.Something", false},
             {"group.com.apple.notes", false},
             {"org.gone.App.Widget", false},
             {"org.gone.App.MyWidget", true},
             {"org.gone.App.QuickLook", false},
             {"org.example.Editor", false},
             {"org.example.Editor.Plugin.Extra", false},
             {"org.example.Other", true},
         })
        EXPECT_EQ(SystemJunkScanner::isOrphanBundleID(id, installed), orphan) << id;
}

TEST(SystemJunkScanner, DefinitionsRunningNoteAndLeftovers) {
    TempDir home;
    auto fsvc = std::make_shared<LocalFileSystemService>();
    auto safety = std::make_shared<test::FakeSafetyEngine>();
    home.write(".cache/org.example.Editor/x", std::string(3000, 'a'));
    home.write(".cache/tool/x", std::string(3000, 'a'));
    home.write(".var/app/org.gone.App/cache/blob/x", std::string(4000, 'a'));
    home.write(".var/app/org.example.Editor/cache/blob/x", std::string(4000, 'a'));
    home.write("Library/Saved Application State/org.gone.Viewer.savedState/w", std::string(100000, 'a'));

    // Three definitions match the same ~/.cache folders, but only those in the system-junk
    // category may be used. That leaves two, and the files in ~/.cache are not reported again
    // under browser or other.
    const std::vector<CleanupDefinition> library{
        def("user-caches", "system-junk", {"~/.cache/*"}),
        def("containers-caches", "system-junk", {"~/.var/app/*/cache/*"}),
        def("browser", "privacy", {"~/.cache/*"}),
        def("other", "elsewhere", {"~/.cache/*"}),
    };
    // The first source names the running applications, the second tells whether an id is
    // installed. The Editor is both, so its files are never leftovers but do get the running note.
    SystemJunkScanner::Sources sources{[] { return std::set<std::string>{"org.example.Editor"}; },
                                       [](const std::string& id) { return id == "org.example.Editor"; }};
    SystemJunkScanner scanner(library, fsvc, safety, home.path(), sources);
    EXPECT_EQ(scanner.metadata().id, ModuleID::systemJunk);
    ASSERT_EQ(scanner.definitions().size(), 2u);

    std::vector<ScanProgress> reports;
    const auto r = scanner.scan([&](const ScanProgress& p) { reports.push_back(p); }, {});
    ASSERT_TRUE(r.hasValue());
    EXPECT_EQ(ids(r.value()), (std::vector<std::string>{"app-leftovers", "user-caches", "containers-caches"}));

    const auto* caches = group(r.value(), "user-caches");
    for (auto& item : caches->items)
        if (item.url.filename() == "org.example.Editor") {
            // A running application's cache is still offered, but unselected, so that the user has
            // to choose it.
            EXPECT_EQ(item.note, kRunningAppNote);
            EXPECT_FALSE(item.isSelected);
        }
    // The orphaned Flatpak's cache left the containers group; its whole folder is a leftover.
    const auto* containers = group(r.value(), "containers-caches");
    ASSERT_EQ(containers->items.size(), 1u);
    EXPECT_EQ(containers->items[0].url, home / ".var/app/org.example.Editor/cache/blob");
    const auto* leftovers = group(r.value(), "app-leftovers");
    ASSERT_EQ(leftovers->items.size(), 2u);
    // The folder is org.gone.Viewer.savedState; the suffix is cut off for display. It comes before
    // the Flatpak folder, with 100000 bytes of content against 4000.
    EXPECT_EQ(leftovers->items[0].displayName, "org.gone.Viewer");
    EXPECT_EQ(leftovers->items[1].url, home / ".var/app/org.gone.App");
    for (auto& item : leftovers->items) {
        EXPECT_EQ(item.note, "已卸载应用残留");
        EXPECT_FALSE(item.isSelected);
    }
    // Progress doesn't take back what it has counted. The orphan's blob is counted once as a
    // container cache and again inside its leftover folder. By file contents that is 6000 + 8000 +
    // 104000 = 118000 reported, against 104000 + 6000 + 4000 = 114000 reclaimable: a difference of
    // exactly that 4000-byte blob.
    EXPECT_EQ(reports.back().bytesFound,
              r.value().totalReclaimable() + fsvc->allocatedSize(home / ".var/app/org.gone.App/cache/blob"));
    // Strictly rising: a report that adds no bytes would fail here.
    for (std::size_t i = 1; i < reports.size(); ++i) EXPECT_GT(reports[i].bytesFound, reports[i - 1].bytesFound);
}

TEST(PrivacyScanner, OwnCategoryWithoutRunningNote) {
    TempDir home;
    home.write(".cache/org.example.Browser/x", std::string(3000, 'a'));
    // Both definitions match the same folder, so the category alone decides that only browser is
    // reported.
    PrivacyScanner scanner({def("junk", "system-junk", {"~/.cache/*"}), def("browser", "privacy", {"~/.cache/*"})},
                           std::make_shared<LocalFileSystemService>(), std::make_shared<test::FakeSafetyEngine>(), home.path());
    EXPECT_EQ(scanner.metadata().title, "隐私");
    const auto r = scanner.scan({}, {});
    // Has to be an assertion that stops the test, because the lines below index the first group
    // and its first item.
    ASSERT_EQ(ids(r.value()), (std::vector<std::string>{"browser"}));
    EXPECT_FALSE(r.value().groups[0].items[0].note);
    EXPECT_TRUE(r.value().groups[0].items[0].isSelected);
}

TEST(SystemJunkScanner, BuiltInLibraryOffersOnlyWhatTheSafetyEngineAllows) {
    const auto home = homeFolder(); // the test's private home
    fs::create_directories(home / ".cache/fontconfig");
    // The temporary stream is flushed and closed at the end of the statement, so the bytes are on
    // disk before the scan.
    std::ofstream(home / ".cache/fontconfig/cache-1") << std::string(5000, 'c');
    fs::create_directories(home / ".cache/thumbnails/large");
    std::ofstream(home / ".cache/thumbnails/large/t.png") << std::string(5000, 'c');
    std::ofstream(home / ".bash_history") << std::string(5000, 'c');
    auto fsvc = std::make_shared<LocalFileSystemService>();
    auto safety = std::make_shared<DefaultSafetyEngine>(home);
    const auto library = DefinitionsLibrary::bundled().definitions;
    SystemJunkScanner junk(library, fsvc, safety, home);
    PrivacyScanner privacy(library, fsvc, safety, home);
    // The two scanners have different types; a list of base pointers lets one loop check both
    // through the common interface.
    for (ScannerModule* scanner : std::initializer_list<ScannerModule*>{&junk, &privacy}) {
        const auto r = scanner->scan({}, {});
        ASSERT_TRUE(r.hasValue());
        EXPECT_GT(r.value().itemCount(), 0) << scanner->metadata().id.rawValue;
        // Asks the same engine the scanners were given, with the intent to trash, so an item that
        // could be offered but not cleaned shows up here with its detail.
        for (auto& g : r.value().groups)
            for (auto& item : g.items) EXPECT_TRUE(safety->verify(item.url, DeleteIntent::trash).isAllowed()) << item.detail;
    }
}

} // namespace
} // namespace ovra

#include "common/AtomicFile.h"
#include "common/OvraLog.h"

namespace ovra {
namespace {

// The members depend on their order: home is created inside dir, and the safety engine is built
// from home. Home is a subfolder so that a test can put files such as a log beside it, outside the
// scanned tree.
struct LinuxHome {
    test::TempDir dir;
    fs::path home = dir.mkdir("home");
    std::shared_ptr<LocalFileSystemService> fs = std::make_shared<LocalFileSystemService>();
    std::shared_ptr<DefaultSafetyEngine> safety = std::make_shared<DefaultSafetyEngine>(home, std::vector<fs::path>{});

    // Declares every application installed, so no test here sees leftovers, and takes the running
    // ones from the caller. The lambda holds its own copy of the set.
    ScanResult junk(std::set<std::string> running = {}) const {
        SystemJunkScanner scanner(
            DefinitionsLibrary::bundled().definitions, fs, safety, home,
            SystemJunkScanner::Sources{[running] { return running; }, [](const std::string&) { return true; }});
        return scanner.scan({}).value();
    }
    ScanResult privacy() const {
        PrivacyScanner scanner(DefinitionsLibrary::bundled().definitions, fs, safety, home);
        return scanner.scan({}).value();
    }
};

// Matches the whole path: a file inside an offered folder isn't found by its own path. The pointer
// refers into r, so callers that use it later keep the result in a variable.
const CleanableItem* itemAt(const ScanResult& r, const fs::path& url) {
    for (const auto& g : r.groups)
        for (const auto& i : g.items)
            if (i.url == url) return &i;
    return nullptr;
}

// Junk a real Linux home holds that the built-in definitions cover.
TEST(BuiltInDefinitions, CoverLinuxJunkOfARealHome) {
    LinuxHome h;
    const std::string blob(8192, 'x');
    for (const char* rel :
         {"Downloads/tool_1.0_amd64.deb", "Downloads/tool.rpm", "Downloads/Tool.AppImage", "Downloads/app.flatpakref",
          "Downloads/app.snap", "Downloads/setup.run", ".config/chromium/Default/GPUCache/data_0",
          ".config/chromium/Default/Code Cache/js/a", ".config/google-chrome/Profile 1/Service Worker/CacheStorage/x",
          ".config/chromium/Default/DawnCache/data_1", ".npm/_logs/2025-debug.log"})
        h.dir.write(std::string("home/") + rel, blob);
    // The same size and folder as the installers, so only the kind of file can keep it out.
    h.dir.write("home/Downloads/notes.txt", blob);
    h.dir.write("home/.config/mozilla/firefox/abc.default/places.sqlite", blob);
    const auto junk = h.junk();
    // Installers are expected as single files, browser caches as whole folders: the file
    // GPUCache/data_0 written above is offered as GPUCache.
    for (const char* rel :
         {"Downloads/tool_1.0_amd64.deb", "Downloads/tool.rpm", "Downloads/Tool.AppImage", "Downloads/app.flatpakref",
          "Downloads/app.snap", "Downloads/setup.run", ".config/chromium/Default/GPUCache", ".config/chromium/Default/Code Cache",
          ".config/google-chrome/Profile 1/Service Worker/CacheStorage", ".config/chromium/Default/DawnCache", ".npm/_logs"})
        EXPECT_TRUE(itemAt(junk, h.home / rel)) << rel;
    EXPECT_FALSE(itemAt(junk, h.home / "Downloads/notes.txt"));
    EXPECT_TRUE(itemAt(h.privacy(), h.home / ".config/mozilla/firefox/abc.default/places.sqlite"));
}

// A Chinese desktop: the download folder is ~/下载, and only it holds the downloaded installers;
// an English-named folder beside it is not the download folder.
TEST(BuiltInDefinitions, DownloadedInstallersAreLookedForInTheXdgDownloadFolder) {
    LinuxHome h;
    const std::string blob(8192, 'x');
    // Must exist before the scan, which reads the name of the download folder from it. $HOME is
    // written literally and has to resolve to the test's home, not to that of the process.
    h.dir.write("home/.config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/桌面\"\nXDG_DOWNLOAD_DIR=\"$HOME/下载\"\n");
    // All four files have installer names and equal contents. The one on the desktop shows that
    // being listed in user-dirs.dirs isn't enough: only the download entry counts.
    for (const char* rel : {"下载/tool_1.0_amd64.deb", "下载/Tool.AppImage", "Downloads/stale.deb", "桌面/other.deb"})
        h.dir.write(std::string("home/") + rel, blob);
    const auto junk = h.junk();
    EXPECT_TRUE(itemAt(junk, h.home / "下载/tool_1.0_amd64.deb"));
    EXPECT_TRUE(itemAt(junk, h.home / "下载/Tool.AppImage"));
    EXPECT_FALSE(itemAt(junk, h.home / "Downloads/stale.deb"));
    EXPECT_FALSE(itemAt(junk, h.home / "桌面/other.deb"));
}

// The running note follows the applications a definition names, not only the folder's name.
TEST(BuiltInDefinitions, RunningNoteFollowsTheOwningApplication) {
    LinuxHome h;
    const std::string blob(8192, 'x');
    h.dir.write("home/.cache/mozilla/firefox/cache2/a", blob);
    h.dir.write("home/.cache/chromium/Default/a", blob);
    h.dir.write("home/.var/app/org.example.Player/cache/fontconfig/a", blob);
    // The process name firefox-esr doesn't occur in the folder name mozilla, so the link between
    // them has to come from the definition. The Flatpak is found by the id in its path.
    const auto r = h.junk({"firefox-esr", "org.example.Player"});
    const auto* mozilla = itemAt(r, h.home / ".cache/mozilla");
    ASSERT_TRUE(mozilla);
    EXPECT_EQ(mozilla->note, std::optional<std::string>(kRunningAppNote));
    EXPECT_FALSE(mozilla->isSelected);
    const auto* chromium = itemAt(r, h.home / ".cache/chromium");
    ASSERT_TRUE(chromium);
    // Chromium isn't in the running set, so its cache stays selected and has no note, although it
    // lies beside the one that does.
    EXPECT_FALSE(chromium->note);
    EXPECT_TRUE(chromium->isSelected);
    const auto* flatpak = itemAt(r, h.home / ".var/app/org.example.Player/cache/fontconfig");
    ASSERT_TRUE(flatpak);
    EXPECT_EQ(flatpak->note, std::optional<std::string>(kRunningAppNote));
}

// Rule folders that do not exist, and files where a rule expects folders, are not worth a
// log line: a scan of an empty home writes none.
TEST(BuiltInDefinitions, MissingRuleFoldersWriteNoLogLines) {
    LinuxHome h;
    const fs::path log = h.dir / "log/ovra.jsonl";
    // The log file is a setting shared by the whole process, so the old path is put back at the
    // end. The check before that is an EXPECT, because a failing ASSERT would return early and
    // leave later tests writing to this log.
    const fs::path previous = LogStore::file();
    LogStore::setFile(log);
    // A plain file under the name of a folder: listing it fails in another way than listing a
    // missing folder.
    h.dir.write("home/.cache/thumbnails", "a file where a folder is expected");
    (void)h.junk();
    (void)h.privacy();
    // When nothing was logged the file may not exist; that reads as empty text and passes.
    const std::string text = readFile(log).value_or("");
    EXPECT_EQ(text.find("列目录失败"), std::string::npos) << text.substr(0, 400);
    LogStore::setFile(previous);
}

} // namespace
} // namespace ovra
