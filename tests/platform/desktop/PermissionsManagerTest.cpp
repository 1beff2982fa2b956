#include "platform/desktop/PermissionsManager.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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

} // namespace
} // namespace ovra
