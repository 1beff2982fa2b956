#include "platform/settings/AppPaths.h"
#include "platform/settings/Defaults.h"
#include "testkit/TempDir.h"

#include <QSignalSpy>

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace ovra;

TEST(Defaults, TypedGettersUseCallerDefaults) {
    test::TempDir t;
    Defaults d(QString::fromStdString((t / "Ovra.conf").string()));
    EXPECT_EQ(d.intValue("ovra.mb.interval", 2), 2);
    EXPECT_FALSE(d.boolValue("ovra.x", false));
    d.setValue("ovra.mb.interval", 5);
    d.setValue("ovra.flag", true);
    d.setValue("ovra.ratio", 0.5);
    d.setValue("ovra.bad", "abc");
    EXPECT_EQ(d.intValue("ovra.mb.interval", 2), 5);
    EXPECT_TRUE(d.boolValue("ovra.flag"));
    EXPECT_DOUBLE_EQ(d.doubleValue("ovra.ratio", 1), 0.5);
    EXPECT_EQ(d.intValue("ovra.bad", 9), 9);

    // Values persist in the file and JSON bytes come back unchanged.
    d.setData("ovra.alertRules", QByteArray(R"([{"a":1,"b":"中"}])"));
    Defaults again(QString::fromStdString((t / "Ovra.conf").string()));
    EXPECT_EQ(again.intValue("ovra.mb.interval"), 5);
    EXPECT_EQ(again.data("ovra.alertRules").value(), QByteArray(R"([{"a":1,"b":"中"}])"));
    EXPECT_FALSE(again.data("ovra.none").has_value());
}

TEST(Defaults, ChangedSignalNamesTheKey) {
    test::TempDir t;
    Defaults d(QString::fromStdString((t / "Ovra.conf").string()));
    QSignalSpy spy(&d, &Defaults::changed);
    d.setValue("ovra.lang", "en");
    d.remove("ovra.lang");
    d.remove("ovra.lang"); // nothing to remove: no signal
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(0).at(0).toString(), "ovra.lang");
}

TEST(AppPaths, FollowXdgVariables) {
    test::TempDir t;
    test::EnvGuard data("XDG_DATA_HOME", (t / "data").string());
    test::EnvGuard state("XDG_STATE_HOME", "relative/ignored");
    test::EnvGuard home("HOME", t.path().string());
    auto p = AppPaths::fromEnvironment();
    EXPECT_EQ(p.dataDir, t / "data/Ovra");
    EXPECT_EQ(p.logDir, t / ".local/state/Ovra/log");
}

// Something other than a regular file at the settings path (a FIFO nobody writes to would block
// every read; a folder) is never opened nor replaced: the run keeps its settings apart.
TEST(Defaults, ASettingsPathThatIsNoRegularFileIsLeftAlone) {
    test::TempDir t;
    ASSERT_EQ(::mkfifo((t / "fifo.conf").c_str(), 0600), 0);
    t.mkdir("folder.conf");
    for (const char* name : {"fifo.conf", "folder.conf"}) {
        SCOPED_TRACE(name);
        const auto path = t / name;
        const auto type = std::filesystem::symlink_status(path).type();
        {
            Defaults d(QString::fromStdString(path.string()));
            EXPECT_EQ(d.intValue("ovra.mb.interval", 2), 2);
            d.setValue("ovra.mb.interval", 5);
            EXPECT_EQ(d.intValue("ovra.mb.interval", 2), 5);
            EXPECT_TRUE(d.allKeys().contains("ovra.mb.interval"));
        }
        EXPECT_EQ(std::filesystem::symlink_status(path).type(), type);
    }
    EXPECT_TRUE(std::filesystem::is_empty(t / "folder.conf"));
}
