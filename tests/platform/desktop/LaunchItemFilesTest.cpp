/*
 * Covers the readers that turn Linux launch items into one common shape, and the check of a file
 * against its Debian package. Desktop entries and systemd units are written to a temporary folder
 * and must come back with Label, Program and ProgramArguments. The package test builds a small
 * dpkg database by hand, so its answers do not depend on what the machine has installed.
 */
#include "common/AtomicFile.h"
#include "common/ChildProcess.h"
#include "platform/desktop/LaunchItemFiles.h"
#include "platform/desktop/PackageOwnership.h"
#include "platform/privileged/DpkgDatabase.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>

namespace ovra {
namespace {

TEST(LaunchItemFiles, SplitsCommandLines) {
    using W = std::vector<std::string>;
    EXPECT_EQ(splitCommandLine("/usr/bin/a  -x \"two words\" 'single q' back\\ slash"),
              (W{"/usr/bin/a", "-x", "two words", "single q", "back slash"}));
    // A pair of quotes with nothing inside is one empty word, not an absent one.
    EXPECT_EQ(splitCommandLine("\"\""), (W{""}));
    EXPECT_FALSE(splitCommandLine("\"unterminated"));
}

TEST(LaunchItemFiles, ReadsDesktopEntriesAndUnitsIntoTheLaunchShape) {
    test::TempDir dir;
    // Exec stands in two groups and only the one under [Desktop Entry] counts. The label is the
    // file's name without its extension, not Name, and %U is dropped, which leaves two arguments:
    // /opt/a/run and --x.
    const auto desktop = dir.write("a.desktop", "[Other]\nExec=/wrong\n[Desktop Entry]\nName=A\nExec=/opt/a/run --x %U\n");
    const auto entry = readAutostartEntry(desktop);
    ASSERT_TRUE(entry);
    EXPECT_EQ(*entry->find("Label")->string(), "a");
    EXPECT_EQ(*entry->find("Program")->string(), "/opt/a/run");
    EXPECT_EQ(entry->find("ProgramArguments")->array()->size(), 2u);

    // The leading @ and - are systemd prefixes and not part of the command. What is left,
    // "relative", is no absolute path, so it appears as the first argument and there is no
    // Program.
    const auto unit = readSystemdUnit(dir.write("b.service", "[Service]\nExecStart=@-relative arg\n"));
    ASSERT_TRUE(unit);
    EXPECT_EQ(*unit->find("Label")->string(), "b.service");
    EXPECT_EQ(unit->find("Program"), nullptr);
    EXPECT_EQ(*(*unit->find("ProgramArguments")->array())[0].string(), "relative");

    EXPECT_FALSE(readAutostartEntry(dir.write("c.desktop", "[Desktop Entry]\nName=no command\n")));
    EXPECT_FALSE(readSystemdUnit(dir / "missing.service"));
}

TEST(DpkgPackageOwnership, OwnedIntactModifiedOrNotOwned) {
    if (!findProgram("dpkg-query")) GTEST_SKIP() << "no dpkg-query";
    test::TempDir dir;
    const auto shipped = dir.write("root/usr/bin/tool", "hello\n");
    const auto changed = dir.write("root/usr/bin/changed", "tampered\n");
    const auto config = dir.write("root/etc/tool.conf", "x");
    const auto loose = dir.write("root/usr/local/bin/loose", "x");
    const auto shared = dir.write("root/usr/share/tool/shared", "hello\n");
    const std::string fields = "Architecture: amd64\nVersion: 1\nMaintainer: x <x@example.org>\nDescription: d\n\n";
    dir.write("admin/status", "Package: tool\nStatus: install ok installed\n" + fields +
                                  "Package: tool-data\nStatus: install ok installed\n" + fields);
    // The list names what the package owns. The file loose is left out, which makes it notOwned,
    // while config is listed here but gets no checksum below.
    dir.write("admin/info/tool.list", "/.\n/usr\n/usr/bin\n" + shipped.string() + "\n" + changed.string() + "\n" +
                                          config.string() + "\n" + shared.string() + "\n");
    dir.write("admin/info/tool-data.list", shared.string() + "\n");
    // md5("hello\n") = b1946ac92492d2347c6235b4d2611184; the data package records the shared file.
    dir.write("admin/info/tool.md5sums", "b1946ac92492d2347c6235b4d2611184  " + shipped.string().substr(1) + "\n" +
                                             "b1946ac92492d2347c6235b4d2611184  " + changed.string().substr(1) + "\n");
    // "hello\n" cannot match this checksum, so the shared file counts as modified even though the
    // tool package, which lists it too, records no checksum for it. The paths in these files have
    // no leading slash, hence substr(1).
    dir.write("admin/info/tool-data.md5sums", "00000000000000000000000000000000  " + shared.string().substr(1) + "\n");
    const DpkgPackageOwnership dpkg(std::make_shared<const DpkgDatabase>(dir / "admin"));
    const struct {
        std::filesystem::path file;
        PackageIntegrity integrity;
    } cases[] = {
        {shipped, PackageIntegrity::intact}, {changed, PackageIntegrity::modified},
        {config, PackageIntegrity::intact}, // no checksum recorded
        {loose, PackageIntegrity::notOwned}, {shared, PackageIntegrity::modified},
    };
    for (const auto& c : cases) EXPECT_EQ(dpkg.integrity(c.file), c.integrity) << c.file;
    EXPECT_EQ(DpkgPackageOwnership(std::make_shared<const DpkgDatabase>(dir / "no-admin")).integrity(shipped),
              PackageIntegrity::notOwned);
    // Where dpkg cannot be asked, nobody vouches for the file.
    EXPECT_EQ(DpkgPackageOwnership(std::make_shared<const DpkgDatabase>(dir / "admin", (dir / "no-dpkg-query").string()))
                  .integrity(shipped),
              PackageIntegrity::notOwned);
}

} // namespace
} // namespace ovra
