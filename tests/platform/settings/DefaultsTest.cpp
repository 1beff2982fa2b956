#include "platform/settings/AppPaths.h"
#include "platform/settings/Defaults.h"
#include "platform/settings/DefaultsFileWatcher.h"
#include "testkit/TempDir.h"

#include <QSignalSpy>

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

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

namespace {

void writeFile(const std::filesystem::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

} // namespace

// Another process rewrites the file: a reload announces exactly the keys that were added,
// removed or given another value, and reading them gives the new values.
TEST(Defaults, ReloadAnnouncesTheKeysChangedOutside) {
    test::TempDir t;
    const auto file = t / "Ovra.conf";
    Defaults d(QString::fromStdString(file.string()));
    d.setValue("ovra.mb.cpu", true);
    d.setValue("ovra.mb.disk", false);
    d.setValue("ovra.lang", "en");
    QSignalSpy spy(&d, &Defaults::changed);
    EXPECT_TRUE(d.reload().isEmpty()) << "nothing changed outside";
    EXPECT_EQ(spy.count(), 0);

    writeFile(file, "[General]\novra.mb.cpu=false\novra.mb.disk=false\novra.mb.gpu=true\n");
    EXPECT_EQ(d.reload(), (QStringList{"ovra.lang", "ovra.mb.cpu", "ovra.mb.gpu"}));
    EXPECT_EQ(spy.count(), 3);
    EXPECT_FALSE(d.boolValue("ovra.mb.cpu", true));
    EXPECT_TRUE(d.boolValue("ovra.mb.gpu"));
    EXPECT_FALSE(d.contains("ovra.lang"));
}

TEST(DefaultsFileWatcher, AnOutsideSaveByRenameIsReadAgain) {
    test::TempDir t;
    const auto folder = t / "config/Ovra"; // not there yet: the watcher makes it
    const auto file = folder / "Ovra.conf";
    auto d = std::make_shared<Defaults>(QString::fromStdString(file.string()));
    DefaultsFileWatcher watcher(d);
    QSignalSpy spy(d.get(), &Defaults::changed);
    // An editor's save: a new file renamed over the old one.
    writeFile(folder / "Ovra.conf.new", "[General]\novra.mb.temp=true\n");
    std::filesystem::rename(folder / "Ovra.conf.new", file);
    ASSERT_TRUE(spy.wait(5000) || spy.count() > 0);
    EXPECT_EQ(spy.at(0).at(0).toString(), "ovra.mb.temp");
    EXPECT_TRUE(d->boolValue("ovra.mb.temp"));
    // The replaced file is watched again: an edit in place is seen as well.
    spy.clear();
    writeFile(file, "[General]\novra.mb.temp=false\n");
    ASSERT_TRUE(spy.wait(5000) || spy.count() > 0);
    EXPECT_FALSE(d->boolValue("ovra.mb.temp", true));
}
