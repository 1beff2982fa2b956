#include "shared/XdgUserDirs.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>

namespace ovra {
namespace {

namespace fs = std::filesystem;

TEST(XdgUserDirs, ParsesTheFoldersOfUserDirsDirs) {
    const char* text = "# This file is written by xdg-user-dirs-update\n"
                       "XDG_DESKTOP_DIR=\"$HOME/桌面\"\n"
                       "XDG_DOWNLOAD_DIR=\"$HOME/下载\"\n"
                       "XDG_TEMPLATES_DIR=\"$HOME/\"\n" // disabled: the home itself
                       "XDG_PUBLICSHARE_DIR=\"$HOME\"\n"
                       "XDG_DOCUMENTS_DIR=\"/data/My \\\"Docs\\\"\"\n"
                       "XDG_MUSIC_DIR=relative\n"
                       "XDG_PICTURES_DIR=\"Pictures\"\n"
                       "  XDG_VIDEOS_DIR = \"$HOME/a/../视频/\"  \n"
                       "OTHER=\"$HOME/x\"\n";
    EXPECT_EQ(XdgUserDirs::parse(text, "/home/bob"),
              (std::vector<fs::path>{"/home/bob/桌面", "/home/bob/下载", "/data/My \"Docs\"", "/home/bob/视频"}));
}

TEST(XdgUserDirs, ReadsTheFileOfTheConfigFolder) {
    test::TempDir t;
    t.write(".config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
    EXPECT_EQ(XdgUserDirs::read(t.path(), t / ".config"), (std::vector<fs::path>{t / "Dokumente"}));
    EXPECT_TRUE(XdgUserDirs::read(t.path(), t / "missing").empty());
    EXPECT_EQ(XdgUserDirs::configHomeFor("/somewhere/else"), fs::path("/somewhere/else/.config"));
}

} // namespace
} // namespace ovra
