#include "platform/desktop/PermissionsManager.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace ovra {
namespace {

TEST(PermissionsManager, AccessFollowsWhetherTheHomeFolderCanBeListed) {
    test::TempDir dir;
    dir.mkdir("empty-home");
    dir.write("full-home/Documents/a.txt", "x");
    const auto notAFolder = dir.write("file-home", "x");
    struct Case {
        std::filesystem::path home;
        bool granted;
    };
    const Case cases[] = {
        {dir / "empty-home", true}, {dir / "full-home", true}, {dir / "missing-home", false}, {notAFolder, false}, {{}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(PermissionsManager(c.home).hasFullDiskAccess(), c.granted) << c.home;
}

TEST(PermissionsManager, UnreadableHomeMeansNoAccess) {
    if (::geteuid() == 0) GTEST_SKIP() << "root lists any folder";
    test::TempDir dir;
    const auto home = dir.mkdir("locked");
    ::chmod(home.c_str(), 0);
    EXPECT_FALSE(PermissionsManager(home).hasFullDiskAccess());
    ::chmod(home.c_str(), 0700);
}

// "Opening the settings" shows the folder whose permissions grant the access, every time it is
// asked and whether or not access is granted; with no home folder there is nothing to show.
TEST(PermissionsManager, OpeningTheSettingsShowsTheHomeFolder) {
    test::TempDir dir;
    const auto home = dir.mkdir("home");
    std::vector<std::filesystem::path> shown;
    const auto record = [&](const std::filesystem::path& p) { shown.push_back(p); };
    PermissionsManager granted(home, record);
    granted.openFullDiskAccessSettings();
    granted.openFullDiskAccessSettings();
    PermissionsManager(dir / "missing", record).openFullDiskAccessSettings();
    PermissionsManager({}, record).openFullDiskAccessSettings();
    EXPECT_EQ(shown, (std::vector<std::filesystem::path>{home, home, dir / "missing"}));
}

} // namespace
} // namespace ovra
