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
    d.write("user/org.example.Viewer.desktop", "[Desktop Entry]\nName[fr]=Visionneuse\nName = Viewer\n");
    d.write("system/org.example.Viewer.desktop", "[Desktop Entry]\nName=System Viewer\n");
    d.write("system/noname.desktop", "[Desktop Action x]\nName=Action\n");
    DesktopApplications apps({d / "user", d / "system"});
    EXPECT_EQ(apps.displayName("org.example.Viewer"), "Viewer");
    EXPECT_EQ(apps.entryFor("org.example.Viewer"), d / "user/org.example.Viewer.desktop");
    EXPECT_FALSE(apps.displayName("noname"));
    EXPECT_FALSE(apps.entryFor("missing"));
    EXPECT_FALSE(apps.entryFor("../system/noname"));
}

TEST(RunningApplications, ProcessesMatchedToDesktopEntries) {
    TempDir d;
    d.write("apps/org.example.Editor.desktop", "[Desktop Entry]\nExec=env GDK_BACKEND=x11 /usr/bin/editor %F\n");
    d.write("apps/org.example.Idle.desktop", "[Desktop Entry]\nExec=idle\n");
    d.write("apps/org.example.Boxed.desktop", "[Desktop Entry]\nExec=/usr/bin/flatpak run org.example.Boxed\n");
    d.write("proc/100/comm", "editor\n");
    d.write("proc/200/comm", "bwrap\n");
    d.write("proc/200/root/.flatpak-info", "[Application]\nname=org.example.Boxed\n");
    d.write("proc/self/comm", "idle\n");
    fs::create_symlink("/usr/bin/nothing", d / "proc/100/exe");
    RunningApplications running(d.path(), {d / "apps"});
    EXPECT_EQ(running.identifiers(), (std::set<std::string>{"org.example.Boxed", "org.example.Editor"}));
    EXPECT_EQ(RunningApplications::programOf("\"/opt/My App/run\" --x"), "run");
    EXPECT_EQ(RunningApplications::programOf("flatpak run x.y.Z"), "");
}

} // namespace
} // namespace ovra
