// dpkg's record read through dpkg-query over a fixture database: who owns a file, whether a
// package is installed, installed sizes and recorded checksums, and what counts as not knowing.
#include "common/ChildProcess.h"
#include "platform/privileged/DpkgDatabase.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>
#include <limits>

namespace ovra {
namespace {

std::string record(const std::string& package, const std::string& status, const std::string& extra = {}) {
    return "Package: " + package + "\nStatus: " + status + "\nArchitecture: amd64\n" + extra +
           "Version: 1.0-1\nMaintainer: Someone <someone@example.org>\nDescription: fixture\n\n";
}

// A fixture database: installed packages (one of them only for one architecture), one with only
// its configuration files left and one half installed; a file with pattern characters in its
// name and a local diversion.
void writeFixture(test::TempDir& dir, const std::string& admin) {
    dir.write(admin + "/status", record("gimp", "install ok installed", "Installed-Size: 20480\n") +
                                     record("gimp-data", "install ok installed", "Installed-Size: 7\n") +
                                     record("libfoo", "install ok installed", "Multi-Arch: same\nInstalled-Size: 12\n") +
                                     record("oldapp", "deinstall ok config-files", "Installed-Size: 99\n") +
                                     record("broken", "install reinstreq half-installed", "Installed-Size: 5\n") +
                                     // Sizes whose bytes a 64-bit count cannot hold.
                                     record("huge", "install ok installed", "Installed-Size: 9007199254740993\n") +
                                     record("huger", "install ok installed", "Installed-Size: 99999999999999999999\n"));
    dir.write(admin + "/info/gimp.list",
              "/.\n/usr/share/applications/gimp.desktop\n/usr/share/shared.txt\n/usr/share/a[1]*.txt\n");
    dir.write(admin + "/info/gimp-data.list", "/usr/share/shared.txt\n");
    dir.write(admin + "/info/libfoo:amd64.list", "/usr/lib/libfoo.so.1\n/usr/share/a11.txt\n");
    dir.write(admin + "/info/format", "1\n"); // file lists named with the architecture where it matters
    dir.write(admin + "/diversions", "/usr/share/shared.txt\n/usr/share/shared.txt.local\n:\n");
    // md5("hello\n") and md5("x")
    dir.write(admin + "/info/gimp.md5sums", "b1946ac92492d2347c6235b4d2611184  usr/share/shared.txt\n"
                                            "9dd4e461268c8034f5c8564e155c67a6  usr/share/a[1]*.txt\n");
}

TEST(DpkgDatabase, OwnersAndStatesFromAFixtureDatabase) {
    if (!findProgram("dpkg-query")) GTEST_SKIP() << "no dpkg-query";
    test::TempDir admin;
    writeFixture(admin, ".");
    const DpkgDatabase dpkg(admin.path());

    using Owners = std::optional<std::vector<std::string>>;
    const struct {
        const char* file;
        Owners owners;
    } files[] = {
        {"/usr/share/applications/gimp.desktop", std::vector<std::string>{"gimp"}},
        {"/usr/share/shared.txt", std::vector<std::string>{"gimp", "gimp-data"}},
        {"/usr/lib/libfoo.so.1", std::vector<std::string>{"libfoo:amd64"}},
        {"/usr/share/applications/nobody.desktop", std::vector<std::string>{}},
        // A pattern names other files, never the one asked about; a name that looks like one is
        // that one file.
        {"/usr/share/applications/*.desktop", std::vector<std::string>{}},
        {"/usr/share/a[1]*.txt", std::vector<std::string>{"gimp"}},
        {"/usr/share/a?1.txt", std::vector<std::string>{}},
        {"relative/gimp.desktop", std::nullopt},
    };
    std::vector<std::filesystem::path> all;
    std::map<std::filesystem::path, std::vector<std::string>> owned;
    for (const auto& c : files) {
        EXPECT_EQ(dpkg.owners(c.file), c.owners) << c.file;
        all.push_back(c.file);
        if (c.owners && !c.owners->empty()) owned[c.file] = *c.owners;
    }
    // All of them in one question: the same answers.
    EXPECT_EQ(dpkg.owners(all), owned);

    using S = DpkgDatabase::State;
    const struct {
        const char* package;
        S state;
    } states[] = {
        {"gimp", S::installed}, {"libfoo:amd64", S::installed}, {"oldapp", S::gone},    {"purged", S::gone},
        {"broken", S::unknown}, {"gimp*", S::unknown},          {"-Sgimp", S::unknown},
    };
    for (const auto& c : states) EXPECT_EQ(dpkg.state(c.package), c.state) << c.package;

    EXPECT_EQ(DpkgDatabase::packageName("libfoo:amd64"), "libfoo");
    EXPECT_EQ(DpkgDatabase::packageArchitecture("libfoo:amd64"), "amd64");
    EXPECT_EQ(DpkgDatabase::packageArchitecture("gimp"), "");
}

// Installed sizes of many packages in one question, only of installed ones; the checksums a
// package recorded, none for one that recorded none; the database of a system below a root.
TEST(DpkgDatabase, SizesAndChecksumsAndASystemBelowARoot) {
    if (!findProgram("dpkg-query")) GTEST_SKIP() << "no dpkg-query";
    test::TempDir root;
    writeFixture(root, "var/lib/dpkg");
    for (const auto& dpkg : {DpkgDatabase(root / "var/lib/dpkg"), DpkgDatabase::under(root.path())}) {
        EXPECT_EQ(dpkg.installedSizes({"gimp", "libfoo:amd64", "oldapp", "broken", "purged", "gimp*", "-Sgimp"}),
                  (std::map<std::string, std::int64_t>{{"gimp", 20480 * 1024}, {"libfoo:amd64", 12 * 1024}}));
        EXPECT_EQ(dpkg.installedSizes({}), (std::map<std::string, std::int64_t>{}));
        constexpr auto largest = std::numeric_limits<std::int64_t>::max();
        EXPECT_EQ(dpkg.installedSizes({"huge", "huger", "gimp-data"}),
                  (std::map<std::string, std::int64_t>{{"huge", largest}, {"huger", largest}, {"gimp-data", 7 * 1024}}));
        EXPECT_EQ(dpkg.checksums("gimp"),
                  (std::map<std::filesystem::path, std::string>{{"/usr/share/shared.txt", "b1946ac92492d2347c6235b4d2611184"},
                                                                {"/usr/share/a[1]*.txt", "9dd4e461268c8034f5c8564e155c67a6"}}));
        EXPECT_EQ(dpkg.checksums("gimp-data"), (std::map<std::filesystem::path, std::string>{}));
        EXPECT_EQ(dpkg.checksums("purged"), std::nullopt);
        EXPECT_EQ(dpkg.owners("/usr/lib/libfoo.so.1"), std::vector<std::string>{"libfoo:amd64"});
        EXPECT_EQ(dpkg.state("oldapp"), DpkgDatabase::State::gone);
    }
}

// Where dpkg cannot answer, nothing is known: no owner is made up and no package is gone.
TEST(DpkgDatabase, NoAnswerIsNoKnowledge) {
    test::TempDir admin;
    const DpkgDatabase missingProgram(admin.path(), (admin / "no-dpkg-query").string());
    EXPECT_EQ(missingProgram.owners("/usr/share/applications/gimp.desktop"), std::nullopt);
    EXPECT_EQ(missingProgram.state("gimp"), DpkgDatabase::State::unknown);
    EXPECT_EQ(missingProgram.owners(std::vector<std::filesystem::path>{"/usr/bin/gimp"}), std::nullopt);
    EXPECT_EQ(missingProgram.installedSizes({"gimp"}), std::nullopt);
    EXPECT_EQ(missingProgram.checksums("gimp"), std::nullopt);
    if (!findProgram("dpkg-query")) return;
    const DpkgDatabase noDatabase(admin / "missing");
    EXPECT_EQ(noDatabase.state("gimp"), DpkgDatabase::State::unknown);
}

} // namespace
} // namespace ovra
