// dpkg's record read through dpkg-query over a fixture database: who owns a file, whether a
// package is installed, and what counts as not knowing.
#include "common/ChildProcess.h"
#include "platform/privileged/DpkgDatabase.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>

namespace ovra {
namespace {

std::string record(const std::string& package, const std::string& status, const std::string& extra = {}) {
    return "Package: " + package + "\nStatus: " + status + "\nArchitecture: amd64\n" + extra +
           "Version: 1.0-1\nMaintainer: Someone <someone@example.org>\nDescription: fixture\n\n";
}

TEST(DpkgDatabase, OwnersAndStatesFromAFixtureDatabase) {
    if (!findProgram("dpkg-query")) GTEST_SKIP() << "no dpkg-query";
    test::TempDir admin;
    admin.write("status", record("gimp", "install ok installed") + record("gimp-data", "install ok installed") +
                              record("libfoo", "install ok installed", "Multi-Arch: same\n") +
                              record("oldapp", "deinstall ok config-files") +
                              record("broken", "install reinstreq half-installed"));
    admin.write("info/gimp.list", "/.\n/usr/share/applications/gimp.desktop\n/usr/share/shared.txt\n");
    admin.write("info/gimp-data.list", "/usr/share/shared.txt\n");
    admin.write("info/libfoo:amd64.list", "/usr/lib/libfoo.so.1\n");
    admin.write("info/format", "1\n"); // file lists named with the architecture where it matters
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
        // A pattern names other files, never the one asked about.
        {"/usr/share/applications/*.desktop", std::vector<std::string>{}},
        {"relative/gimp.desktop", std::nullopt},
    };
    for (const auto& c : files) EXPECT_EQ(dpkg.owners(c.file), c.owners) << c.file;

    using S = DpkgDatabase::State;
    const struct {
        const char* package;
        S state;
    } states[] = {
        {"gimp", S::installed},   {"libfoo:amd64", S::installed}, {"oldapp", S::gone},
        {"purged", S::gone},      {"broken", S::unknown},         {"gimp*", S::unknown},
        {"-Sgimp", S::unknown},
    };
    for (const auto& c : states) EXPECT_EQ(dpkg.state(c.package), c.state) << c.package;

    EXPECT_EQ(DpkgDatabase::packageName("libfoo:amd64"), "libfoo");
    EXPECT_EQ(DpkgDatabase::packageArchitecture("libfoo:amd64"), "amd64");
    EXPECT_EQ(DpkgDatabase::packageArchitecture("gimp"), "");
}

// Where dpkg cannot answer, nothing is known: no owner is made up and no package is gone.
TEST(DpkgDatabase, NoAnswerIsNoKnowledge) {
    test::TempDir admin;
    const DpkgDatabase missingProgram(admin.path(), (admin / "no-dpkg-query").string());
    EXPECT_EQ(missingProgram.owners("/usr/share/applications/gimp.desktop"), std::nullopt);
    EXPECT_EQ(missingProgram.state("gimp"), DpkgDatabase::State::unknown);
    if (!findProgram("dpkg-query")) return;
    const DpkgDatabase noDatabase(admin / "missing");
    EXPECT_EQ(noDatabase.state("gimp"), DpkgDatabase::State::unknown);
}

} // namespace
} // namespace ovra
