/*
 * Checks how a list of ignored paths is matched, normalised and kept on disk. Each test gives the
 * store a Defaults on a settings file in its own temporary folder, and that file is the only state
 * that two stores share. A restart is played by opening a second Defaults on the same file and
 * building a new store from it. Paths go in as raw bytes and must come out normalised, sorted and
 * otherwise unchanged.
 */
#include "infrastructure/cleaning/IgnoreListStore.h"
#include "platform/settings/Defaults.h"
#include "testkit/TempDir.h"

#include <QStringList>

#include <algorithm>
#include <gtest/gtest.h>

namespace ovra {
namespace {

using test::TempDir;

std::shared_ptr<Defaults> openDefaults(const TempDir& t) {
    return std::make_shared<Defaults>(QString::fromStdString((t / "Ovra.conf").native()));
}

TEST(IgnoreListStore, IgnoresThePathAndItsSubtreeOnly) {
    TempDir t;
    IgnoreListStore store(openDefaults(t));
    store.add("/home/me/Downloads/../Projects");
    // The root matches only itself. Taken as a subtree like other entries it would ignore every
    // path, and "/etc" below shows that it does not.
    store.add("/");
    struct Case {
        const char* path;
        bool ignored;
    } cases[] = {
        {"/home/me/Projects", true},
        {"/home/me/Projects/", true},
        {"/home/me/Projects/app/build", true},
        {"/home/me/Downloads/../Projects/x", true},
        {"/home/me/ProjectsOld", false},
        {"/home/me/projects", false},
        {"/home/me", false},
        {"/", true},
        {"/etc", false},
    };
    // The queried path is normalised too, hence the hits for the trailing slash and the "..".
    // ProjectsOld shares the leading characters but not the whole component, so a plain prefix
    // comparison would be wrong.
    for (const auto& c : cases) EXPECT_EQ(store.isIgnored(c.path), c.ignored) << c.path;
}

TEST(IgnoreListStore, StoresEachPathOnceAndRewritesOnEveryChange) {
    TempDir t;
    auto defaults = openDefaults(t);
    int writes = 0;
    QObject::connect(defaults.get(), &Defaults::changed, [&](const QString& key) {
        if (key == IgnoreListStore::key) ++writes;
    });
    {
        IgnoreListStore store(defaults);
        EXPECT_TRUE(store.all().empty());
        store.add("/b");
        store.add("/a/./x");
        store.add("/b/");
        EXPECT_EQ(store.all(), (std::vector<std::string>{"/a/x", "/b"}));
        store.remove("/not-there");
        store.remove("/b");
        // Three adds and two removes: the repeated "/b/" and the unknown "/not-there" each write
        // as well, although they leave the list as it was.
        EXPECT_EQ(writes, 5);
    }
    IgnoreListStore reopened(openDefaults(t));
    EXPECT_EQ(reopened.all(), (std::vector<std::string>{"/a/x"}));
    EXPECT_TRUE(reopened.isIgnored("/a/x/y"));
}

// A name that is not UTF-8 (GBK "中文" from an unpacked archive) comes back byte for byte
// after a restart, with the others; entries stored as plain text before are still read.
TEST(IgnoreListStore, EveryNameKeepsItsBytesAcrossARestart) {
    TempDir t;
    // Names of a fixture home below the test's own folder: the list only stores them.
    const std::string home = (t / "home").native();
    // Besides the invalid UTF-8, "%", "?" and "#" are included because they would be altered by an
    // escaping scheme that does not escape its own special characters.
    const std::vector<std::string> paths = {home + "/\xd6\xd0\xce\xc4/old.zip", home + "/\xff", home + "/图片/旧",
                                            home + "/100% done?#x", home + "/a b/c"};
    {
        IgnoreListStore store(openDefaults(t));
        for (const auto& p : paths) store.add(p);
    }
    IgnoreListStore reopened(openDefaults(t));
    // The store returns its list in byte order, not in the order of adding.
    auto sorted = paths;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(reopened.all(), sorted);
    EXPECT_TRUE(reopened.isIgnored(home + "/\xd6\xd0\xce\xc4/old.zip"));
    // EF BF BD is U+FFFD, which a lossy conversion to text puts in place of invalid bytes.
    EXPECT_FALSE(reopened.isIgnored(home + "/\xef\xbf\xbd\xef\xbf\xbd/old.zip")) << "not the replaced name";
    EXPECT_TRUE(reopened.isIgnored(home + "/\xff/inside"));
    reopened.remove(home + "/\xff");
    EXPECT_EQ(IgnoreListStore(openDefaults(t)).all().size(), paths.size() - 1);

    // The list as an earlier version wrote it: plain paths.
    TempDir before;
    openDefaults(before)->setValue(
        IgnoreListStore::key, QStringList{QString::fromStdString(home + "/Projects"), QString::fromStdString(home + "/下载")});
    IgnoreListStore old(openDefaults(before));
    EXPECT_EQ(old.all(), (std::vector<std::string>{home + "/Projects", home + "/下载"}));
    // Adding rewrites the list, so the plain entries must survive being stored again next to the
    // new one.
    old.add(home + "/new");
    EXPECT_EQ(IgnoreListStore(openDefaults(before)).all(),
              (std::vector<std::string>{home + "/Projects", home + "/new", home + "/下载"}));
}

TEST(IgnoreListStore, MalformedValueReadsAsEmpty) {
    TempDir t;
    auto defaults = openDefaults(t);
    defaults->setValue(IgnoreListStore::key, 42);
    IgnoreListStore store(defaults);
    EXPECT_TRUE(store.all().empty());
    // The number could also be read as the text "42", and that must not turn into an ignored path.
    EXPECT_FALSE(store.isIgnored("/42"));
}

} // namespace
} // namespace ovra
