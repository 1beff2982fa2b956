#include "infrastructure/cleaning/IgnoreListStore.h"
#include "platform/settings/Defaults.h"
#include "testkit/TempDir.h"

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
        EXPECT_EQ(writes, 5);
    }
    IgnoreListStore reopened(openDefaults(t));
    EXPECT_EQ(reopened.all(), (std::vector<std::string>{"/a/x"}));
    EXPECT_TRUE(reopened.isIgnored("/a/x/y"));
}

TEST(IgnoreListStore, MalformedValueReadsAsEmpty) {
    TempDir t;
    auto defaults = openDefaults(t);
    defaults->setValue(IgnoreListStore::key, 42);
    IgnoreListStore store(defaults);
    EXPECT_TRUE(store.all().empty());
    EXPECT_FALSE(store.isIgnored("/42"));
}

} // namespace
} // namespace ovra
