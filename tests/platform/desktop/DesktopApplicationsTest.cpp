/*
 * Checks two lookups over desktop entry folders: from an application identifier to its name and
 * file, and from a process table to the identifiers that are running. Each test builds its own
 * tree in a temporary directory and passes those folders in, so the machine's installed
 * applications and live processes play no part. For the running applications the temporary
 * directory stands in for the root, with a small proc tree beside the apps folder.
 */
#include "platform/desktop/DesktopApplications.h"
#include "platform/desktop/RunningApplications.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>

namespace ovra {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

TEST(DesktopApplications, NamesByIdentifierInFolderOrder) {
    TempDir d;
    // The translated name comes first and the plain key has blanks around its equals sign; neither
    // may disturb the plain lookup.
    d.write("user/org.example.Viewer.desktop", "[Desktop Entry]\nName[fr]=Visionneuse\nName = Viewer\n");
    d.write("system/org.example.Viewer.desktop", "[Desktop Entry]\nName=System Viewer\n");
    // The file exists but has no [Desktop Entry] group, so its Name belongs to an action and must
    // not be returned.
    d.write("system/noname.desktop", "[Desktop Action x]\nName=Action\n");
    DesktopApplications apps({d / "user", d / "system"});
    EXPECT_EQ(apps.displayName("org.example.Viewer"), "Viewer");
    EXPECT_EQ(apps.entryFor("org.example.Viewer"), d / "user/org.example.Viewer.desktop");
    EXPECT_FALSE(apps.displayName("noname"));
    EXPECT_FALSE(apps.entryFor("missing"));
    // Joined to the user folder this would reach system/noname.desktop, which exists, so an
    // identifier must not climb out of its folder.
    EXPECT_FALSE(apps.entryFor("../system/noname"));
}

TEST(RunningApplications, ProcessesMatchedToDesktopEntries) {
    TempDir d;
    d.writeTree({
        {"apps/org.example.Editor.desktop", "[Desktop Entry]\nExec=env GDK_BACKEND=x11 /usr/bin/editor %F\n"},
        {"apps/org.example.Idle.desktop", "[Desktop Entry]\nExec=idle\n"},
        {"apps/org.example.Boxed.desktop", "[Desktop Entry]\nExec=/usr/bin/flatpak run org.example.Boxed\n"},
        {"proc/100/comm", "editor\n"},
        {"proc/200/comm", "bwrap\n"},
        {"proc/200/root/.flatpak-info", "[Application]\nname=org.example.Boxed\n"},
        {"proc/self/comm", "idle\n"},
    });
    // No entry has a program called nothing, so Editor can only be found through comm.
    fs::create_symlink("/usr/bin/nothing", d / "proc/100/exe");
    RunningApplications running(d.path(), {d / "apps"});
    // Idle stays out because proc/self is not a numbered process; Boxed comes from .flatpak-info,
    // as its comm is only bwrap.
    EXPECT_EQ(running.identifiers(), (std::set<std::string>{"org.example.Boxed", "org.example.Editor"}));
    EXPECT_EQ(RunningApplications::programOf("\"/opt/My App/run\" --x"), "run");
    EXPECT_EQ(RunningApplications::programOf("flatpak run x.y.Z"), "");
}

// Only the user's own processes mark an application as running: the same program started by
// another user (its status names another real uid) says nothing about this user's caches.
TEST(RunningApplications, OnlyProcessesOfTheSameUserCount) {
    TempDir d;
    const uid_t me = 4242;
    const std::string mine = "Uid:\t4242\t4242\t4242\t4242\n";
    const std::string theirs = "Uid:\t1001\t4242\t4242\t4242\n"; // another user, even if effective matches
    d.writeTree({
        {"apps/org.example.Editor.desktop", "[Desktop Entry]\nExec=editor %F\n"},
        {"apps/org.example.Viewer.desktop", "[Desktop Entry]\nExec=viewer\n"},
        {"apps/org.example.Boxed.desktop", "[Desktop Entry]\nExec=flatpak run org.example.Boxed\n"},
        {"proc/100/comm", "editor\n"},
    });
    d.write("proc/100/status", "Name:\teditor\n" + mine);
    d.write("proc/200/comm", "viewer\n");
    d.write("proc/200/status", "Name:\tviewer\n" + theirs);
    d.write("proc/300/comm", "bwrap\n");
    d.write("proc/300/status", theirs);
    d.write("proc/300/root/.flatpak-info", "[Application]\nname=org.example.Boxed\n");
    EXPECT_EQ(RunningApplications(d.path(), {d / "apps"}, me).identifiers(), (std::set<std::string>{"org.example.Editor"}));
    // Asking as 1001 turns the result round: process 200 gives Viewer and 300 gives Boxed.
    EXPECT_EQ(RunningApplications(d.path(), {d / "apps"}, 1001).identifiers(),
              (std::set<std::string>{"org.example.Boxed", "org.example.Viewer"}));

    // Uid 0 is a real answer and must stay distinct from nullopt.
    EXPECT_EQ(RunningApplications::realUidOf("Name:\tx\nUid:\t0\t0\t0\t0\nGid:\t5\n"), 0u);
    EXPECT_EQ(RunningApplications::realUidOf("Uid:\n"), std::nullopt);
    EXPECT_EQ(RunningApplications::realUidOf("Uid:\tx\t1\n"), std::nullopt);
    EXPECT_EQ(RunningApplications::realUidOf("Gid:\t5\n"), std::nullopt);
}

} // namespace
} // namespace ovra
