/*
 * Checks how desktop entry files are read and which of them count as applications for the user.
 * One file is parsed into an entry that answers with plain, translated or split values and judges
 * itself against the names of the running desktop. The later tests work on folders: one walk lists
 * the entry files of a tree, and a merge over several folders lets the earlier one win, both
 * naming entries by their path below the folder. Each test writes its files into a temporary
 * directory of its own, and most checks run from tables of cases.
 */
#include "platform/desktop/DesktopEntry.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ovra {
namespace {

// Names in the reader's language, by the freedesktop fallback: lang_COUNTRY@MODIFIER,
// lang_COUNTRY, lang@MODIFIER, lang, then the plain key.
TEST(DesktopEntry, LocalizedNamesFallBackAsFreedesktopSays) {
    test::TempDir dir;
    const auto entry = readDesktopEntry(dir.write("chromium.desktop", "[Desktop Entry]\n"
                                                                      "Type=Application\n"
                                                                      "Name=Chromium Web Browser\n"
                                                                      "Name[zh_CN]=Chromium 网页浏览器\n"
                                                                      "Name[zh]=Chromium 浏览器\n"
                                                                      "Name[sr]=Хромијум\n"
                                                                      "Name[sr@latin]=Hromijum\n"
                                                                      "Name[sr_ME@latin]=Hromijum ME\n"
                                                                      "Name[de_AT]=\n"
                                                                      "Name[de]=Chromium-Webbrowser\n"
                                                                      "Comment=Access the Internet\n"
                                                                      "Comment[zh_CN]=访问互联网\n"
                                                                      "Exec=chromium %U\n"));
    // The checks below dereference the entry, so a failed read has to end the test here.
    ASSERT_TRUE(entry);
    struct Case {
        const char* locale;
        const char* name;
    };
    // The encoding takes no part in the lookup, also when it stands before a modifier:
    // sr_ME.UTF-8@latin is looked up as sr_ME@latin. A modifier without a translation, as in
    // sr@ijekavian, is dropped and the plain sr answers.
    const Case cases[] = {
        {"zh_CN", "Chromium 网页浏览器"},
        {"zh_CN.UTF-8", "Chromium 网页浏览器"},
        {"zh_TW", "Chromium 浏览器"}, // no zh_TW: zh
        {"zh", "Chromium 浏览器"},
        {"en", "Chromium Web Browser"}, // no en: the plain key
        {"en_US.UTF-8", "Chromium Web Browser"},
        {"sr_RS@latin", "Hromijum"},          // no sr_RS@latin nor sr_RS: sr@latin
        {"sr_ME.UTF-8@latin", "Hromijum ME"}, // the full name first
        {"sr_RS", "Хромијум"},
        {"sr@ijekavian", "Хромијум"},
        {"de_AT", "Chromium-Webbrowser"}, // an empty translation falls through
        {"C", "Chromium Web Browser"},
        {"", "Chromium Web Browser"},
    };
    for (const auto& c : cases) EXPECT_EQ(entry->localizedValue("Name", c.locale), c.name) << c.locale;
    EXPECT_EQ(entry->localizedValue("Comment", "zh_CN"), "访问互联网");
    // Name[de] exists but Comment[de] does not: the fallback is worked out for each key, not once
    // for the whole file.
    EXPECT_EQ(entry->localizedValue("Comment", "de"), "Access the Internet");
    EXPECT_EQ(entry->value("Name"), "Chromium Web Browser");
    // A key that is missing in every form gives an empty string, not an error.
    EXPECT_EQ(entry->localizedValue("GenericName", "zh_CN"), "");
}

// What the user knows as an app on a desktop: settings dialogs and entries another desktop
// shows are left out.
TEST(DesktopEntry, UserApplicationsOfTheRunningDesktop) {
    test::TempDir dir;
    struct Case {
        const char* lines;
        std::vector<std::string> desktops;
        bool userApp;
    };
    // The Settings category alone does not rule an entry out: blueman-manager has it beside
    // HardwareSettings and still counts. With DesktopSettings, X-XFCE-HardwareSettings or
    // X-GNOME-Settings-Panel beside it, the entry is a settings dialog. For OnlyShowIn one shared
    // name is enough, so ubuntu and GNOME together pass "GNOME;Unity;", while an empty list of
    // desktops matches nothing and fails "XFCE;".
    const Case cases[] = {
        {"Exec=mousepad %F\nCategories=Utility;TextEditor;GTK;\n", {"XFCE"}, true},
        {"Exec=xfce4-panel --preferences\nCategories=XFCE;GTK;Settings;DesktopSettings;X-XFCE-SettingsDialog;"
         "X-XFCE-PersonalSettings;\nOnlyShowIn=XFCE;\n",
         {"XFCE"},
         false},
        {"Exec=xfce4-display-settings\nCategories=Settings;X-XFCE-HardwareSettings;\n", {"XFCE"}, false},
        {"Exec=gnome-control-center wifi\nCategories=GTK;GNOME;Settings;X-GNOME-Settings-Panel;\n", {"GNOME"}, false},
        {"Exec=tweaks\nCategories=Settings;DesktopSettings;\n", {"GNOME"}, false},
        {"Exec=blueman-manager\nCategories=Settings;HardwareSettings;\n", {"XFCE"}, true},
        {"Exec=thunar-only\nOnlyShowIn=XFCE;\n", {"XFCE"}, true},
        {"Exec=thunar-only\nOnlyShowIn=XFCE;\n", {"ubuntu", "GNOME"}, false},
        {"Exec=thunar-only\nOnlyShowIn=XFCE;\n", {}, false},
        {"Exec=gnome-only\nOnlyShowIn=GNOME;Unity;\n", {"ubuntu", "GNOME"}, true},
        {"Exec=not-kde\nNotShowIn=KDE;\n", {"KDE"}, false},
        {"Exec=not-kde\nNotShowIn=KDE;\n", {"xfce"}, true},
        {"Exec=hidden\nNoDisplay=true\n", {"XFCE"}, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        // Each case gets a new file, e0.desktop, e1.desktop and so on. The fixed header ends in a
        // newline, so the case's lines continue the [Desktop Entry] group.
        const auto entry = readDesktopEntry(dir.write("e" + std::to_string(n++) + ".desktop",
                                                      std::string("[Desktop Entry]\nType=Application\nName=X\n") + c.lines));
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->isUserApplication(c.desktops), c.userApp) << c.lines;
    }
}

// Values as the format writes them: escapes, lists with "\;" inside an item, comments, other
// groups, and blanks around keys and values.
TEST(DesktopEntry, ValuesEscapesAndListsAsTheFormatWritesThem) {
    test::TempDir dir;
    // Two layers of escaping meet here: the eight backslashes in the Exec line are four in the
    // file and two in the value. X-Odd and X-Trailing end in a lone backslash right before the
    // newline, which must not join the next line to them; the Exec after X-Odd is still read as a
    // key of its own. The actions before and after the main group repeat Name and Exec to show
    // that they neither fill in nor replace its values.
    const auto entry = readDesktopEntry(dir.write("demo.desktop", "# Name=Commented\n"
                                                                  "[Desktop Action new]\n"
                                                                  "Name=Other group\n"
                                                                  "[Desktop Entry]\n"
                                                                  "Type=Application\n"
                                                                  "Name=Demo\\sEscaped\n"
                                                                  "Name[zh_CN]=演示\\s程序\n"
                                                                  "  Comment  =  Lines\\none\\ttab\\rreturn\\\\slash  \n"
                                                                  "GenericName=\\sLeading and trailing\\s\n"
                                                                  "X-Odd=keeps \\q and \\; and a last \\\n"
                                                                  "Exec=demo --path \"C:\\\\\\\\dir\" %U\n"
                                                                  "Categories=Utility;Text\\;Editor;;GTK\n"
                                                                  "Keywords=one\\stwo;back\\\\;three;\n"
                                                                  "MimeType=\n"
                                                                  "X-Trailing=Game;Foo\\\n"
                                                                  "# Exec=commented\n"
                                                                  "[Desktop Action old]\n"
                                                                  "Exec=other\n"));
    ASSERT_TRUE(entry);
    // Blanks at the ends are trimmed before escapes are resolved: Comment loses its outer blanks,
    // while GenericName keeps those written as \s. Escapes a plain value does not know, \q and \;
    // here, stay as they are, backslash included.
    const struct {
        const char* key;
        const char* value;
    } values[] = {
        {"Name", "Demo Escaped"},
        {"Comment", "Lines\none\ttab\rreturn\\slash"},
        {"GenericName", " Leading and trailing "},
        {"X-Odd", "keeps \\q and \\; and a last \\"},
        {"Exec", "demo --path \"C:\\\\dir\" %U"}, // the string's escapes; the command line's own quoting is the caller's
        {"MimeType", ""},
        {"Missing", ""},
    };
    for (const auto& v : values) EXPECT_EQ(entry->value(v.key), v.value) << v.key;
    EXPECT_EQ(entry->localizedValue("Name", "zh_CN.UTF-8"), "演示 程序");
    // There is neither Name[zh_TW] nor Name[zh], and a translation for another country is no
    // candidate, so the plain name answers.
    EXPECT_EQ(entry->localizedValue("Name", "zh_TW"), "Demo Escaped");

    // A semicolon separates unless a backslash escapes it, and pairs of backslashes are taken
    // first: "Text\;Editor" is one item, but in "back\\;three" the pair is one literal backslash
    // and the semicolon still splits. Empty items, as between the two semicolons of Categories,
    // are dropped, and a final semicolon adds none. A value without separators is a list of one.
    const struct {
        const char* key;
        std::vector<std::string> items;
    } lists[] = {
        {"Categories", {"Utility", "Text;Editor", "GTK"}},
        {"Keywords", {"one two", "back\\", "three"}},
        {"MimeType", {}},
        {"X-Trailing", {"Game", "Foo\\"}}, // a lone last backslash stays with its item
        {"Missing", {}},
        {"Name", {"Demo Escaped"}},
    };
    for (const auto& l : lists) EXPECT_EQ(entry->list(l.key), l.items) << l.key;
}

// An entry's id is its path below the applications folder with "/" turned into "-"; the first
// folder that has an id hides it further down, also when it is not shown.
TEST(DesktopEntry, EntriesInSubFoldersAreFoundUnderTheirJoinedIds) {
    test::TempDir dir;
    const std::string app = "[Desktop Entry]\nType=Application\nExec=x\nName=";
    const auto user = dir.path() / "user", system = dir.path() / "system";
    // The text ends in "Name=", so each call appends the name and, for the hidden entry, one more
    // line.
    dir.write("user/top.desktop", app + "user top");
    dir.write("user/kde4/kate.desktop", app + "user kate");
    dir.write("user/vendor/sub/deep.desktop", app + "user deep");
    dir.write("user/hidden/gone.desktop", app + "hidden\nHidden=true");
    dir.write("user/notes.txt", "not an entry");
    // A flat and a nested path can give the same id: kde4-kate.desktop here and kde4/kate.desktop
    // in the user folder are both kde4-kate. In the same way vendor-sub/deep and vendor/sub/deep
    // meet as vendor-sub-deep, so the user's file has to win both times.
    dir.write("system/kde4-kate.desktop", app + "system kate");
    dir.write("system/hidden-gone.desktop", app + "system gone");
    dir.write("system/vendor-sub/deep.desktop", app + "system deep");
    dir.write("system/top.desktop", app + "system top");
    dir.write("system/other.desktop", app + "system other");

    std::map<std::string, std::string> found; // id -> name
    // The assignment lets a later duplicate overwrite the earlier name, so a system entry that
    // should have been hidden shows up as a wrong name in the comparison.
    for (const auto& entry : installedDesktopEntries({user, system})) found[entry.id] = entry.value("Name");
    const std::map<std::string, std::string> want{
        {"top", "user top"},
        {"kde4-kate", "user kate"},
        {"vendor-sub-deep", "user deep"},
        {"other", "system other"},
    };
    EXPECT_EQ(found, want);

    // Only the .desktop suffix is removed; dots inside the name, as in org.app.Name, stay.
    const struct {
        const char* relative;
        const char* id;
    } ids[] = {{"a.desktop", "a"},
               {"kde4/kate.desktop", "kde4-kate"},
               {"x/y/z.desktop", "x-y-z"},
               {"org.app.Name.desktop", "org.app.Name"}};
    for (const auto& c : ids) EXPECT_EQ(desktopFileId(c.relative), c.id) << c.relative;
}

// One sub-folder an ordinary user cannot read hides only its own entries. CI runs as root, which
// reads everything: the walk runs in a child that drops to nobody first.
TEST(DesktopEntry, AnUnreadableSubFolderHidesOnlyItsOwnEntries) {
    test::TempDir dir;
    const std::string app = "[Desktop Entry]\nType=Application\nExec=x\nName=x\n";
    // Several readable files and folders lie beside closed, so a walk that gives up there is
    // likely to miss some of them, whatever order the file system lists them in.
    for (const char* file : {"a.desktop", "b/one.desktop", "c/two.desktop", "closed/hidden.desktop", "d/deep/three.desktop",
                             "e.desktop", "f/four.desktop", "z.desktop"})
        dir.write(file, app);
    // The child may be another user, so the rights are set outright, for the temporary directory
    // itself too (the empty name). closed loses its rights only now, after its file has been
    // written.
    for (const char* folder : {"", "b", "c", "closed", "d", "d/deep", "f"}) ::chmod((dir.path() / folder).c_str(), 0755);
    ::chmod((dir.path() / "closed").c_str(), 0);
    // Giving up root cannot be undone within a process, and the parent still has to restore the
    // folder, so only a child drops its rights.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The group has to change first: after setuid the process may no longer do it. Exit code
        // 10 tells a failed drop from a wrong result; an ordinary user skips the drop.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(10);
        // A failed expectation in the child would not reach the parent's test result, so the
        // comparison travels as an exit code, 0 or 11. _exit also skips destructors and exit
        // handlers, which belong to the parent.
        std::set<std::string> ids;
        for (const auto& found : desktopEntryFiles(dir.path())) ids.insert(found.id);
        const std::set<std::string> readable{"a", "b-one", "c-two", "d-deep-three", "e", "f-four", "z"};
        ::_exit(ids == readable ? 0 : 11);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ::chmod((dir.path() / "closed").c_str(), 0755);
    // closed is opened again before this check, which can leave the test early, but after the
    // wait, because the child must find it locked. The exit code means something only if the child
    // exited by itself.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "11: not every readable entry was found";
}

} // namespace
} // namespace ovra
