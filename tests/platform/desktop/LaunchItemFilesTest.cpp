#include "common/AtomicFile.h"
#include "platform/desktop/LaunchItemFiles.h"
#include "platform/desktop/PackageOwnership.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>

namespace ovra {
namespace {

TEST(LaunchItemFiles, SplitsCommandLines) {
    using W = std::vector<std::string>;
    EXPECT_EQ(splitCommandLine("/usr/bin/a  -x \"two words\" 'single q' back\\ slash"),
              (W{"/usr/bin/a", "-x", "two words", "single q", "back slash"}));
    EXPECT_EQ(splitCommandLine("\"\""), (W{""}));
    EXPECT_FALSE(splitCommandLine("\"unterminated"));
}

TEST(LaunchItemFiles, ReadsDesktopEntriesAndUnitsIntoTheLaunchShape) {
    test::TempDir dir;
    const auto desktop = dir.write("a.desktop", "[Other]\nExec=/wrong\n[Desktop Entry]\nName=A\nExec=/opt/a/run --x %U\n");
    const auto entry = readAutostartEntry(desktop);
    ASSERT_TRUE(entry);
    EXPECT_EQ(*entry->find("Label")->string(), "a");
    EXPECT_EQ(*entry->find("Program")->string(), "/opt/a/run");
    EXPECT_EQ(entry->find("ProgramArguments")->array()->size(), 2u);

    const auto unit = readSystemdUnit(dir.write("b.service", "[Service]\nExecStart=@-relative arg\n"));
    ASSERT_TRUE(unit);
    EXPECT_EQ(*unit->find("Label")->string(), "b.service");
    EXPECT_EQ(unit->find("Program"), nullptr);
    EXPECT_EQ(*(*unit->find("ProgramArguments")->array())[0].string(), "relative");

    EXPECT_FALSE(readAutostartEntry(dir.write("c.desktop", "[Desktop Entry]\nName=no command\n")));
    EXPECT_FALSE(readSystemdUnit(dir / "missing.service"));
}

TEST(DpkgPackageOwnership, OwnedIntactModifiedOrNotOwned) {
    test::TempDir dir;
    const auto shipped = dir.write("root/usr/bin/tool", "hello\n");
    const auto changed = dir.write("root/usr/bin/changed", "tampered\n");
    const auto config = dir.write("root/etc/tool.conf", "x");
    const auto loose = dir.write("root/usr/local/bin/loose", "x");
    // md5("hello\n") = b1946ac92492d2347c6235b4d2611184
    dir.write("info/tool.list",
              "/.\n/usr\n/usr/bin\n" + shipped.string() + "\n" + changed.string() + "\n" + config.string() + "\n");
    dir.write("info/tool.md5sums", "b1946ac92492d2347c6235b4d2611184  " + shipped.string().substr(1) + "\n" +
                                       "b1946ac92492d2347c6235b4d2611184  " + changed.string().substr(1) + "\n");
    DpkgPackageOwnership dpkg(dir / "info");
    EXPECT_EQ(dpkg.integrity(shipped), PackageIntegrity::intact);
    EXPECT_EQ(dpkg.integrity(changed), PackageIntegrity::modified);
    EXPECT_EQ(dpkg.integrity(config), PackageIntegrity::intact);
    EXPECT_EQ(dpkg.integrity(loose), PackageIntegrity::notOwned);
    EXPECT_EQ(DpkgPackageOwnership(dir / "no-info").integrity(shipped), PackageIntegrity::notOwned);
}

} // namespace
} // namespace ovra
