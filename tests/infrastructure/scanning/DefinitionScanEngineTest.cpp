/*
 * Checks how path patterns become real paths, which paths a definition scan keeps, how it groups,
 * orders and marks them, and which name an app identifier is shown under. Most tests write a small
 * tree into a temporary home, expand patterns or scan against that home, and compare the outcome
 * as home-relative paths. The tree has to be complete before the call, since expansion looks at
 * what is on disk. The fake safety engine decides which paths are refused, and the progress
 * reports gathered during a scan are checked against its totals.
 */
#include "FakeSafetyEngine.h"
#include "infrastructure/cleaning/LocalFileSystemService.h"
#include "infrastructure/scanning/DefinitionScanEngine.h"
#include "infrastructure/scanning/FriendlyName.h"
#include "infrastructure/scanning/PathExpander.h"
#include "testkit/TempDir.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>

namespace ovra {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Each test makes its own Engine, so homes and refusals do not mix. The reports pile up over runs:
// a second run on one Engine would append to those of the first. The member fs does not disturb
// fs::path further down, because a name before :: is looked up among namespaces and types only.
struct Engine {
    TempDir home;
    std::shared_ptr<LocalFileSystemService> fs = std::make_shared<LocalFileSystemService>();
    test::FakeSafetyEngine safety;
    std::vector<ScanProgress> reports;

    ScanResult run(const std::vector<CleanupDefinition>& defs, std::set<std::string> running = {}, std::stop_token stop = {}) {
        return scanDefinitions(
            defs, ModuleID::systemJunk, *fs, safety, home.path(), [&](const ScanProgress& p) { reports.push_back(p); }, running,
            stop);
    }
    // The prefix is removed as text, without resolving links, so a path reached through a linked
    // folder still reads as lying below the home.
    std::vector<std::string> rel(const std::vector<fs::path>& urls) const {
        std::vector<std::string> out;
        for (auto& u : urls) out.push_back(u.lexically_relative(home.path()).native());
        return out;
    }
};

// Title, description and image are derived from the id, so a group shows which definition filled
// it: "caches" must come out with "caches-title" and "img-caches".
CleanupDefinition def(std::string id, std::vector<std::string> paths, SafetyLevel safety = SafetyLevel::safe,
                      std::vector<std::string> exclude = {}, bool helper = false) {
    CleanupDefinition d;
    d.id = id;
    d.title = id + "-title";
    d.description = id + "-desc";
    d.systemImage = "img-" + id;
    d.paths = std::move(paths);
    d.exclude = std::move(exclude);
    d.safety = safety;
    d.requiresHelper = helper;
    return d;
}

TEST(PathExpander, GlobsLiteralsAndHiddenChildren) {
    Engine e;
    e.home.writeTree({
        {"c/a/x", "1"},
        {"c/.hid/x", "1"},
        {"c/b/y", "1"},
        {"c/q?/x", "1"},
        {"c/qa/x", "1"},
    });
    auto expand = [&](const std::string& p) { return e.rel(PathExpander::expand(p, e.home.path(), *e.fs)); };
    // Folder listings come in no fixed order, so results of more than one path are sorted before
    // comparing.
    auto sorted = [](std::vector<std::string> v) {
        std::sort(v.begin(), v.end());
        return v;
    };
    // The star also takes hidden names such as .hid. c/b drops out because it holds y but no x:
    // the part after the star has to exist too.
    EXPECT_EQ(sorted(expand("~/c/*/x")), (std::vector<std::string>{"c/.hid/x", "c/a/x", "c/q?/x", "c/qa/x"}));
    EXPECT_EQ(expand("~/c/q?/x"), (std::vector<std::string>{"c/q?/x"})); // no "*": literal
    EXPECT_TRUE(expand("~/c/nomatch*/a/x").empty());
    EXPECT_TRUE(expand("~/c/a/missing").empty());
    EXPECT_EQ(PathExpander::expand("/", e.home.path(), *e.fs), (std::vector<fs::path>{"/"}));
}

// A Chinese desktop's home: the download folder is ~/下载, and a rule written for the download
// folder finds what is there, never a folder of the English name.
TEST(PathExpander, XdgAnchorsFollowTheFoldersOfTheHome) {
    Engine e;
    e.home.writeTree({
        {".config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/桌面\"\nXDG_DOWNLOAD_DIR=\"$HOME/下载\"\n"},
        {"下载/code_amd64.deb", "1"},
        {"Downloads/stale.deb", "1"},
        {".cache/app/x", "1"},
        {".local/share/recently-used.xbel", "1"},
        {"Music/a.mp3", "1"}, // not named in user-dirs.dirs: the default name
    });
    auto expand = [&](const std::string& p) { return e.rel(PathExpander::expand(p, e.home.path(), *e.fs)); };
    // Both 下载 and Downloads hold a .deb; only the one user-dirs.dirs names may appear, so
    // stale.deb is absent.
    EXPECT_EQ(expand("$XDG_DOWNLOAD_DIR/*.deb"), (std::vector<std::string>{"下载/code_amd64.deb"}));
    EXPECT_EQ(expand("$XDG_CACHE_HOME/*"), (std::vector<std::string>{".cache/app"}));
    EXPECT_EQ(expand("$XDG_DATA_HOME/recently-used.xbel"), (std::vector<std::string>{".local/share/recently-used.xbel"}));
    EXPECT_EQ(expand("$XDG_MUSIC_DIR/*.mp3"), (std::vector<std::string>{"Music/a.mp3"}));
    EXPECT_TRUE(expand("$XDG_RUNTIME_DIR/*").empty());
    // The variable name is read to its end: the extra X makes it another, unknown name and not the
    // download folder followed by a letter.
    EXPECT_TRUE(expand("$XDG_DOWNLOAD_DIRX/*").empty());

    // The anchor folder may itself be a link (a download folder on another disk); a folder
    // below it that is one is never entered.
    TempDir elsewhere;
    elsewhere.write("d/inner/x.deb", "1");
    elsewhere.write("top.deb", "1");
    // Rewriting the file moves the anchor for the calls below, so the folders must not be
    // remembered from the earlier expansions of this same home.
    e.home.write(".config/user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"$HOME/下载2\"\n");
    fs::create_directory_symlink(elsewhere.path(), e.home / "下载2");
    fs::create_directory_symlink(elsewhere / "d", elsewhere / "dl");
    EXPECT_EQ(expand("$XDG_DOWNLOAD_DIR/*.deb"), (std::vector<std::string>{"下载2/top.deb"}));
    EXPECT_EQ(expand("$XDG_DOWNLOAD_DIR/d/*/x.deb"), (std::vector<std::string>{"下载2/d/inner/x.deb"}));
    // dl leads to d, so following it would find dl/inner/x.deb, the file the line above reaches
    // through the real folder.
    EXPECT_TRUE(expand("$XDG_DOWNLOAD_DIR/dl/*/x.deb").empty());
}

TEST(DefinitionScanEngine, XdgExclusionsFollowTheFoldersOfTheHome) {
    Engine e;
    e.home.write(".cache/keep/f", std::string(5000, 'a'));
    e.home.write(".cache/drop/f", std::string(5000, 'a'));
    // The star matches both keep and drop; the exclusion uses the same anchor and must resolve to
    // the same folder to take keep out.
    const auto result = e.run({def("caches", {"$XDG_CACHE_HOME/*"}, SafetyLevel::safe, {"$XDG_CACHE_HOME/keep"})});
    ASSERT_EQ(result.groups.size(), 1u);
    ASSERT_EQ(result.groups[0].items.size(), 1u);
    EXPECT_EQ(result.groups[0].items[0].url, e.home / ".cache/drop");
}

TEST(PathExpander, ExclusionCoversRootAndBelowButNotNameExtensions) {
    TempDir d;
    d.write("cache/x", "1");
    d.write("cache2/x", "1");
    fs::create_directory_symlink(d / "cache", d / "link");
    const std::vector<std::string> roots{(d / "cache").native()};
    EXPECT_TRUE(PathExpander::isExcluded(d / "cache", roots));
    EXPECT_TRUE(PathExpander::isExcluded(d / "cache/x", roots));
    // The text of link does not start with the excluded root; it is covered only because it
    // resolves to cache.
    EXPECT_TRUE(PathExpander::isExcluded(d / "link", roots));
    // The root has to end at a path separator: cache2 shares its first letters with cache but is a
    // sibling.
    EXPECT_FALSE(PathExpander::isExcluded(d / "cache2", roots));
    EXPECT_FALSE(PathExpander::isExcluded(d / "cache2/x", std::vector<std::string>{}));
}

TEST(DefinitionScanEngine, GroupsNotesSelectionAndOrder) {
    Engine e;
    e.home.write(".cache/big/f", std::string(20000, 'a'));
    e.home.write(".cache/org.example.Running/f", std::string(5000, 'a'));
    e.home.write(".cache/skip/f", std::string(50000, 'a'));
    e.home.write(".cache/skip2/f", std::string(4000, 'a')); // extends the excluded name
    e.home.write(".cache/denied/f", std::string(9000, 'a'));
    e.home.mkdir(".cache/empty");
    e.home.write("logs/org.example.Running/f", std::string(16384, 'b')); // as large as the two below
    // With 4096-byte blocks these 5000 bytes occupy 8192, and the caution definition lists the
    // file twice: 2 × 8192 = 16384, the same total as the helper group.
    e.home.write("logs2/a", std::string(5000, 'b'));
    e.safety.denied.insert(e.home / ".cache/denied");

    const auto result = e.run({def("caches", {"~/.cache/*"}, SafetyLevel::safe, {"~/.cache/skip"}),
                               def("helper", {"~/logs/*"}, SafetyLevel::safe, {}, true),
                               def("caution", {"~/logs2/*", "relative/*", (e.home / "logs2/*").native()}, SafetyLevel::caution),
                               def("nothing", {"~/missing/*"})},
                              {"org.example.Running"});

    // Four definitions give three groups, as one that finds nothing leaves no group behind.
    ASSERT_EQ(result.groups.size(), 3u);
    EXPECT_EQ(result.moduleID, ModuleID::systemJunk);
    const auto& caches = result.groups[0];
    EXPECT_EQ(caches.id, "caches");
    EXPECT_EQ(caches.title, "caches-title");
    EXPECT_EQ(caches.systemImage, "img-caches");
    std::vector<std::string> names;
    for (auto& i : caches.items) names.push_back(i.url.filename().native());
    // Items go from largest to smallest. The refused folder would have come second with its 9000
    // bytes, and the empty one is left out as well.
    EXPECT_EQ(names, (std::vector<std::string>{"big", "org.example.Running", "skip2"}));
    EXPECT_TRUE(caches.items[0].isSelected);
    EXPECT_FALSE(caches.items[0].note);
    EXPECT_EQ(caches.items[0].detail, (e.home / ".cache/big").native());
    EXPECT_FALSE(caches.items[1].isSelected);
    EXPECT_EQ(caches.items[1].note, kRunningAppNote);

    // Equal totals keep the definitions' order; the same path listed twice stays twice.
    EXPECT_EQ(result.groups[1].id, "helper");
    // This folder also bears the name of the running app, so the helper note takes precedence over
    // the running note.
    EXPECT_EQ(result.groups[1].items[0].note, kRequiresHelperNote);
    EXPECT_FALSE(result.groups[1].items[0].isSelected);
    EXPECT_TRUE(result.groups[1].items[0].requiresHelper);
    EXPECT_EQ(result.groups[2].id, "caution");
    ASSERT_EQ(result.groups[2].items.size(), 2u);
    // Caution alone leaves an item unselected, and without a note to explain it.
    EXPECT_FALSE(result.groups[2].items[0].isSelected);
    EXPECT_FALSE(result.groups[2].items[0].note);

    // One report for each item kept: three in caches, one in helper, two in caution. Every item
    // adds bytes, so the running total must rise strictly.
    ASSERT_EQ(e.reports.size(), 6u);
    for (std::size_t i = 1; i < e.reports.size(); ++i) EXPECT_GT(e.reports[i].bytesFound, e.reports[i - 1].bytesFound);
    EXPECT_EQ(e.reports.back().bytesFound, result.totalReclaimable());
    EXPECT_FALSE(e.reports.back().fraction);
}

TEST(DefinitionScanEngine, StopReturnsWhatWasFound) {
    Engine e;
    e.home.write("a/x", "1");
    e.home.write("b/y", "1");
    std::stop_source source;
    // The stop is requested from inside the first report, when the item of "a" is already counted:
    // that group must survive, while "b" is no longer scanned.
    const auto result = scanDefinitions(
        {def("a", {"~/a/*"}), def("b", {"~/b/*"})}, ModuleID::privacy, *e.fs, e.safety, e.home.path(),
        [&](const ScanProgress&) { source.request_stop(); }, {}, source.get_token());
    ASSERT_EQ(result.groups.size(), 1u);
    EXPECT_EQ(result.groups[0].id, "a");
    EXPECT_EQ(result.moduleID, ModuleID::privacy);
}

TEST(FriendlyName, InstalledThenKnownThenItself) {
    // XDG_DATA_HOME has to be set for this test, as the desktop file must lie where displayName
    // looks for installed apps.
    const fs::path data = std::getenv("XDG_DATA_HOME");
    TempDir unused;
    const auto apps = data / "applications";
    fs::create_directories(apps);
    {
        // The stream is a temporary, closed at the end of the statement, so the file is complete
        // before it is read. The plain Name of the first section counts, not the German one or the
        // one under [Other], and its ".app" is dropped: "Viewer.app Pro" becomes "Viewer Pro".
        std::ofstream(apps / "org.example.Viewer.desktop")
            << "[Desktop Entry]\nName[de]=Betrachter\nName=Viewer.app Pro\n[Other]\nName=x\n";
    }
    EXPECT_EQ(FriendlyName::displayName("org.example.Viewer"), "Viewer Pro");
    // The lookup above has to come before this removal; the next one can then only be answered
    // from memory.
    fs::remove(apps / "org.example.Viewer.desktop");
    EXPECT_EQ(FriendlyName::displayName("org.example.Viewer"), "Viewer Pro"); // cached
    EXPECT_EQ(FriendlyName::displayName("com.openai.chat"), "ChatGPT");
    EXPECT_EQ(FriendlyName::displayName("org.nothing"), "org.nothing");
    // A dot alone does not make an identifier to be shortened: names that match nothing come back
    // unchanged, also when they begin or end with a dot.
    EXPECT_EQ(FriendlyName::displayName("My App.v2"), "My App.v2");
    EXPECT_EQ(FriendlyName::displayName("plain"), "plain");
    EXPECT_EQ(FriendlyName::displayName(".x."), ".x.");
}

} // namespace
} // namespace ovra
