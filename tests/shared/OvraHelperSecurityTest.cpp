/*
 * Checks the helper's two gates: which paths count as deletable, and which program may be its
 * client. The second reads an app path from a configuration file and yields it only if the file,
 * the app and the app's folder pass permission checks; a caller's executable is then compared with
 * that path. Without a usable path, nobody is allowed.
 */
#include "shared/OvraHelperSecurity.h"
#include "testkit/TempDir.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ovra {
namespace {

namespace fs = std::filesystem;

TEST(OvraHelperSecurity, DeletableRootsAreTestedOnTheTextAsGiven) {
    EXPECT_EQ(OvraHelperSecurity::deletableRoots(), (std::vector<std::string>{"/var/log"}));
    struct Case {
        const char* path;
        bool under;
    };
    // Whole components are compared, with case: "/var/logs/x" shares only leading letters with the
    // root and is refused. The root itself counts as under it.
    for (const Case& c : {Case{"/var/log/system.log", true}, Case{"/var/log", true}, Case{"/var/log/apt/history.log.1.gz", true},
                          Case{"/var/logs/x", false}, Case{"/var/LOG/x", false}, Case{"var/log/x", false},
                          Case{"/private/var/log/x", false}, Case{"/Library/Caches/x", false}, Case{"/Library/Logs/a/b", false},
                          Case{"", false}, Case{"/", false}, Case{"/var/cache/x", false}})
        EXPECT_EQ(OvraHelperSecurity::isUnderDeletableRoot(c.path), c.under) << c.path;
    // ".." is not looked at: callers standardize first.
    EXPECT_TRUE(OvraHelperSecurity::isUnderDeletableRoot("/var/log/../../etc"));
}

class ClientRequirement : public ::testing::Test {
protected:
    // The modes are set explicitly because the process umask could otherwise leave a
    // group-writable file or folder, and the starting state must be one that is accepted.
    void SetUp() override {
        dir = t.mkdir("etc");
        fs::permissions(t.path(), fs::perms(0755));
        fs::permissions(dir, fs::perms(0755));
        app = t.write("bin/ovra", "#!");
        fs::permissions(t / "bin", fs::perms(0755));
        fs::permissions(app, fs::perms(0755));
        file = t.write("etc/helper-client", app.native() + "\n");
        fs::permissions(file, fs::perms(0644));
    }
    // geteuid() is passed because the files made here belong to the user running the test.
    std::optional<fs::path> requirement() const { return OvraHelperSecurity::clientRequirement(file, geteuid()); }

    test::TempDir t;
    fs::path dir, app, file;
};

TEST_F(ClientRequirement, AConfiguredAppPathAllowsExactlyThatExecutable) {
    ASSERT_EQ(requirement(), app);
    EXPECT_TRUE(OvraHelperSecurity::isClientAllowed(requirement(), app));
    EXPECT_FALSE(OvraHelperSecurity::isClientAllowed(requirement(), "/usr/bin/python3"));
    // Linux adds this suffix to a process's /proc exe link once its file is unlinked, so a running
    // program whose file is gone does not match.
    EXPECT_FALSE(OvraHelperSecurity::isClientAllowed(requirement(), app.native() + " (deleted)"));
}

TEST_F(ClientRequirement, AnUnsetOrUntrustworthyRequirementRefusesEveryone) {
    EXPECT_FALSE(OvraHelperSecurity::isClientAllowed(std::nullopt, app));
    EXPECT_FALSE(OvraHelperSecurity::clientRequirement(t / "etc/missing", geteuid()).has_value());

    // Each mode is put back before the next is loosened, so every refusal has a single cause.
    fs::permissions(file, fs::perms(0666)); // anyone could point it elsewhere
    EXPECT_FALSE(requirement().has_value());
    fs::permissions(file, fs::perms(0644));

    fs::permissions(app, fs::perms(0777)); // anyone could replace the app
    EXPECT_FALSE(requirement().has_value());
    fs::permissions(app, fs::perms(0755));

    fs::permissions(t / "bin", fs::perms(0777)); // anyone could swap the app's folder entry
    EXPECT_FALSE(requirement().has_value());
    fs::permissions(t / "bin", fs::perms(0755));

    for (const std::string& text : std::vector<std::string>{"", "relative/ovra", "/nonexistent/ovra", app.native() + "/../ovra",
                                                            app.native() + "\n/usr/bin/python3"}) {
        std::ofstream(file, std::ios::trunc) << text;
        EXPECT_FALSE(requirement().has_value()) << text;
    }
    // A link is refused even though it leads to the accepted app.
    fs::create_symlink(app, t / "bin/link");
    std::ofstream(file, std::ios::trunc) << (t / "bin/link").native();
    EXPECT_FALSE(requirement().has_value());
    ASSERT_TRUE(requirement() == std::nullopt);
}

} // namespace
} // namespace ovra
