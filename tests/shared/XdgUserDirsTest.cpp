#include "shared/XdgUserDirs.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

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

// A NUL ends a name where the system reads it: "$HOME/x/..\0" would name the home itself and
// make all of it a content folder. A value holding a NUL or another control character is
// skipped, the lines around it are kept.
TEST(XdgUserDirs, AValueWithANulOrAControlCharacterIsSkipped) {
    using namespace std::string_literals;
    test::TempDir t;
    const std::string values[] = {"$HOME/x/..\0"s, "$HOME/Music\0/.."s, "$HOME/Down\tloads", "$HOME/Down\rloads",
                                  "$HOME/\x1b[2J", "/data/\x7f",        "$HOME/\xc2\x85"};
    for (const auto& value : values) {
        SCOPED_TRACE(testing::PrintToString(value));
        const std::string text =
            "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"" + value + "\"\nXDG_MUSIC_DIR=\"$HOME/Music\"\n";
        EXPECT_EQ(XdgUserDirs::parse(text, "/home/bob"), (std::vector<fs::path>{"/home/bob/Desktop", "/home/bob/Music"}));
        EXPECT_FALSE(XdgUserDirs::named(text, "DOCUMENTS", "/home/bob"));
        // The same from a fixture home's file.
        t.write(".config/user-dirs.dirs", text);
        EXPECT_EQ(XdgUserDirs::read(t.path(), t / ".config"), (std::vector<fs::path>{t / "Desktop", t / "Music"}));
    }
}

TEST(XdgUserDirs, ReadsTheFileOfTheConfigFolder) {
    test::TempDir t;
    t.write(".config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
    EXPECT_EQ(XdgUserDirs::read(t.path(), t / ".config"), (std::vector<fs::path>{t / "Dokumente"}));
    EXPECT_TRUE(XdgUserDirs::read(t.path(), t / "missing").empty());
    EXPECT_EQ(XdgUserDirs::configHomeFor("/somewhere/else"), fs::path("/somewhere/else/.config"));
}

// One key's folder, the last assignment winning; a FIFO at the file's place (which the toolkit's
// own reader would wait on for good) reads as no file.
TEST(XdgUserDirs, NamedFolderAndAFifoInsteadOfTheFile) {
    test::TempDir t;
    t.write(".config/user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"$HOME/下载\"\nXDG_PICTURES_DIR=\"$HOME/P\"\n"
                                      "XDG_DOWNLOAD_DIR=\"$HOME/Later\"\n");
    EXPECT_EQ(XdgUserDirs::named(t.path(), "XDG_DOWNLOAD_DIR"), t / "Later");
    EXPECT_EQ(XdgUserDirs::named(t.path(), "XDG_PICTURES_DIR"), t / "P");
    EXPECT_FALSE(XdgUserDirs::named(t.path(), "XDG_MUSIC_DIR"));
    test::TempDir fifoHome;
    fs::create_directories(fifoHome / ".config");
    ASSERT_EQ(::mkfifo((fifoHome / ".config/user-dirs.dirs").c_str(), 0600), 0);
    EXPECT_FALSE(XdgUserDirs::named(fifoHome.path(), "XDG_DOWNLOAD_DIR"));
}

TEST(XdgUserDirs, NamedFolderAndTheDownloadFolderOfAFixtureHome) {
    const char* text = "XDG_DOWNLOAD_DIR=\"$HOME/下载\"\n"
                       "XDG_PICTURES_DIR=\"$HOME/图片\"\n"
                       "XDG_PICTURES_DIR=\"$HOME/照片\"\n" // the last line wins, as for a shell
                       "XDG_MUSIC_DIR=\"$HOME\"\n";
    EXPECT_EQ(XdgUserDirs::named(text, "DOWNLOAD", "/home/bob"), fs::path("/home/bob/下载"));
    EXPECT_EQ(XdgUserDirs::named(text, "PICTURES", "/home/bob"), fs::path("/home/bob/照片"));
    EXPECT_EQ(XdgUserDirs::named(text, "MUSIC", "/home/bob"), std::nullopt);
    EXPECT_EQ(XdgUserDirs::named(text, "DOWN", "/home/bob"), std::nullopt);

    test::TempDir chinese;
    chinese.write(".config/user-dirs.dirs", text);
    EXPECT_EQ(XdgUserDirs::downloadFolderFor(chinese.path()), chinese / "下载");
    test::TempDir plain;
    EXPECT_EQ(XdgUserDirs::downloadFolderFor(plain.path()), plain / "Downloads");
    // A fixture home is not this process's home: its own folders, whatever the environment says.
    EXPECT_EQ(XdgUserDirs::cacheHomeFor("/somewhere/else"), fs::path("/somewhere/else/.cache"));
    EXPECT_EQ(XdgUserDirs::dataHomeFor("/somewhere/else"), fs::path("/somewhere/else/.local/share"));
}

} // namespace
} // namespace ovra
