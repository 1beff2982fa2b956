/*
 * Checks how UninstallerService lists installed apps and picks the files to remove with them,
 * working on real files in temporary folders. Two helpers build property list bytes for the bundle
 * fixtures, and a shared fixture holds a home tree, a system tree and a fake safety engine. A
 * typical test writes a tree first, then calls listApps and hands one of its results, or a
 * hand-made InstalledApp, to uninstallTargets. Results are usually flattened to strings such as
 * "path +" for a preselected item and "path -" for one merely offered, so one comparison covers
 * content, order and selection.
 */
#include "FakeSafetyEngine.h"
#include "HomeAppRoots.h"
#include "common/Paths.h"
#include "infrastructure/cleaning/LocalFileSystemService.h"
#include "infrastructure/system/UninstallerService.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>

namespace ovra {
namespace {
namespace fs = std::filesystem;

// A binary property list holding one dictionary of ASCII texts (under 256 bytes in all).
std::string binaryPlist(const std::vector<std::pair<std::string, std::string>>& entries) {
    // The dictionary is object 0 and starts right after this 8-byte header, so its offset is 8.
    // Each later object records its own offset just before it is written, which keeps the offset
    // table in object order.
    std::string out = "bplist00";
    std::vector<std::size_t> offsets;
    const std::size_t count = entries.size();
    offsets.push_back(out.size());
    // The low four bits hold the entry count, so this works for at most 14 entries; 15 would mean
    // that a separate length follows. Two entries give 0xD2.
    out += static_cast<char>(0xD0 | count);
    // Objects are numbered dictionary first, then the keys, then the values. With two entries the
    // key references are 1 and 2 and the value references 3 and 4, which is why the texts below
    // must be written in two passes.
    for (std::size_t i = 0; i < count; ++i) out += static_cast<char>(1 + i);         // key refs
    for (std::size_t i = 0; i < count; ++i) out += static_cast<char>(1 + count + i); // value refs
    // Records where the text starts, then writes its marker, length and bytes. "com.b.tool" has 10
    // characters and gets the single marker byte 0x5A, while "CFBundleIdentifier" has 18 and gets
    // 0x5F 0x10 0x12.
    auto text = [&](const std::string& s) {
        offsets.push_back(out.size());
        if (s.size() < 15) {
            out += static_cast<char>(0x50 | s.size());
        } else { // the length follows as a one-byte integer
            out += static_cast<char>(0x5F);
            out += static_cast<char>(0x10);
            out += static_cast<char>(s.size());
        }
        out += s;
    };
    for (const auto& e : entries) text(e.first);
    for (const auto& e : entries) text(e.second);
    const std::size_t table = out.size();
    // Each offset takes one byte, hence the limit of 256 bytes in all: a larger offset would lose
    // its high bits here. For the two-entry list used below the offsets are 8, 13, 34, 47 and 58,
    // and the table itself starts at 65.
    for (auto o : offsets) out += static_cast<char>(o);
    // Writes the value high byte first, as the format wants. The shift must stay a signed int,
    // since the loop ends when it drops below zero.
    auto be64 = [&](std::uint64_t v) {
        for (int shift = 56; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
    };
    // The trailer is exactly 32 bytes, because readers find it by counting back from the end of
    // the file: six zero bytes, the width of an offset, the width of an object reference, then
    // three 64-bit numbers for the object count, the top object and the table's position.
    out += std::string(6, '\0');
    out += '\1';
    out += '\1';
    be64(offsets.size());
    be64(0);
    be64(table);
    return out;
}

// Texts go in without XML escaping, so a key or value with "<" or "&" would give a malformed
// document.
std::string xmlPlist(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>";
    for (const auto& [k, v] : entries) out += "<key>" + k + "</key><string>" + v + "</string>";
    return out + "</dict></plist>";
}

// Gives each test its own empty home and system tree. The safety engine is held by shared pointer,
// so a path a test adds to its denied set is seen by the service the test uses.
class UninstallerServiceTest : public ::testing::Test {
protected:
    test::TempDir home;
    test::TempDir system;
    std::shared_ptr<test::FakeSafetyEngine> safety = std::make_shared<test::FakeSafetyEngine>();

    // Builds a new service on each call over the same trees and safety engine. A test that calls
    // it twice therefore shows that uninstallTargets needs only the InstalledApp passed in, not an
    // earlier listApps on the same object.
    UninstallerService service() {
        auto roots = test::homeAppRoots(home.path());
        // Points the bundle search at the fixture trees. Utilities is named in its own right
        // although it lies inside Applications, since bundles in other sub-folders are not picked
        // up.
        roots.bundleFolders = {system / "Applications", system / "Applications/Utilities", home / "Applications"};
        return UninstallerService(std::make_shared<LocalFileSystemService>(), safety, home.path(), roots);
    }
};

// Covers one app of each kind, with names that sort differently by case: "apple" comes before
// "Banana" and "cherry" after "Baz", so the order ignores case.
TEST_F(UninstallerServiceTest, ListsBundlesAndDesktopApps) {
    // Both names are given and differ, so the expected "apple" shows that the display name wins
    // over "Bar".
    system.write(
        "Applications/Tool.app/Contents/Info.plist",
        xmlPlist({{"CFBundleIdentifier", "com.example.tool"}, {"CFBundleDisplayName", "apple"}, {"CFBundleName", "Bar"}}));
    // Has the same file name as the system bundle but another identifier and folder, and both must
    // be listed.
    home.write("Applications/Tool.app/Contents/Info.plist",
               binaryPlist({{"CFBundleIdentifier", "com.b.tool"}, {"CFBundleName", "Banana"}}));
    // Deep.app sits one folder too low and Caps.APP below has its extension in capitals, so
    // neither may appear in the result.
    system.write("Applications/Suite/Deep.app/Contents/Info.plist", xmlPlist({{"CFBundleName", "Deep"}}));
    // Without an Info.plist the name comes from the folder, "Baz", and the identifier falls back
    // to the full path.
    system.mkdir("Applications/Utilities/Baz.app");
    system.mkdir("Applications/Caps.APP");
    // Only the last extension is dropped, so the name keeps its version: "Notes-1.2".
    home.write("Applications/Notes-1.2.AppImage", "ELF");
    home.write(".local/share/applications/org.example.Editor.desktop",
               "[Desktop Entry]\nType=Application\nName=cherry\nExec=editor\n");
    home.write(".local/share/applications/hidden.desktop", "[Desktop Entry]\nType=Application\nName=H\nExec=h\nNoDisplay=true\n");
    // In a sub-folder, its id the path with "-"; the name's escape decoded.
    home.write(".local/share/applications/demo/escaped.desktop",
               "[Desktop Entry]\nType=Application\nName=Demo\\sEscaped\nExec=demo\n");
    // The app's folder and its exported menu entry must give a single app, named by the entry.
    home.mkdir(".local/share/flatpak/app/org.example.Flat");
    home.write(".local/share/flatpak/exports/share/applications/org.example.Flat.desktop",
               "[Desktop Entry]\nType=Application\nName=Flat App\nExec=flatpak run org.example.Flat\n");

    const auto apps = service().listApps();
    std::vector<std::string> names, ids;
    for (const auto& app : apps) {
        names.push_back(app.name);
        ids.push_back(app.bundleID);
        EXPECT_EQ(app.id, app.url.string());
        // Listing leaves the size at 0 even for files that have content, such as the 3-byte
        // AppImage.
        EXPECT_EQ(app.size, 0);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"apple", "Banana", "Baz", "cherry", "Demo Escaped", "Flat App", "Notes-1.2"}));
    EXPECT_EQ(ids,
              (std::vector<std::string>{"com.example.tool", "com.b.tool", (system / "Applications/Utilities/Baz.app").string(),
                                        "org.example.Editor", "demo-escaped", "org.example.Flat",
                                        (home / "Applications/Notes-1.2.AppImage").string()}));
}

// Tables for the two static checks, which need no files. The failing text or pair is printed, as
// all rows share one assertion.
TEST_F(UninstallerServiceTest, TokensAndIdentifierMatching) {
    struct Token {
        const char* text;
        bool valid;
    };
    // Blanks around a token do not count: " ab " passes, while " \n" is refused although it is two
    // characters long. One character is too short, and separators, a leading dot and ".." are
    // refused because a token becomes part of a path.
    for (const auto& t : {Token{"a", false}, Token{" ab ", true}, Token{".hidden", false}, Token{"a/b", false},
                          Token{"a\\b", false}, Token{"..", false}, Token{"com.example.app", true}, Token{" \n", false}})
        EXPECT_EQ(UninstallerService::isValidPathToken(t.text), t.valid) << t.text;

    struct Match {
        const char* name;
        const char* id;
        bool matches;
    };
    // At most one non-empty label may stand before the identifier, so "TEAM." passes but "a.b."
    // and a bare "." do not. A one-word identifier must match exactly: "code.desktop" is refused
    // for "code", though "com.example.app.desktop" is accepted for "com.example.app". Case counts.
    for (const auto& m :
         {Match{"com.example.app", "com.example.app", true}, Match{"ABCDE12345.com.example.app", "com.example.app", true},
          Match{"com.example.app.plist", "com.example.app", true}, Match{"com.example.application", "com.example.app", false},
          Match{"com.Example.app", "com.example.app", false}, Match{"xcom.example.app", "com.example.app", false},
          Match{"code", "code", true}, Match{"code.desktop", "code", false}, Match{"vscode", "code", false},
          // Only the whole identifier, with a known file suffix at most: a longer identifier is
          // another program's.
          Match{"com.example.app.helper", "com.example.app", false},
          Match{"com.example.app.Helper.plist", "com.example.app", false},
          Match{"com.example.app.desktop", "com.example.app", true}, Match{"com.example.app.json", "com.example.app", true},
          Match{"TEAM.com.example.app.plist", "com.example.app", true}, Match{"a.b.com.example.app", "com.example.app", false},
          Match{".com.example.app", "com.example.app", false}, Match{"com.example.app.", "com.example.app", false}})
        EXPECT_EQ(UninstallerService::nameMatchesIdentifier(m.name, m.id), m.matches) << m.name << " / " << m.id;
}

// Expects the order of the service's own lookup, not that in which the files are written: .var/app
// comes before .config here, though it is created after it.
TEST_F(UninstallerServiceTest, TargetsInTableOrderWithSelection) {
    // write returns the path of the file, so two steps up from Contents/Info.plist give
    // Example.app itself.
    const auto bundle = home.write("Applications/Example.app/Contents/Info.plist", "x").parent_path().parent_path();
    for (const char* rel :
         {"Library/Application Support/com.example.app/a", "Library/Caches/com.example.app/a",
          "Library/Preferences/com.example.app.plist", "Library/Logs/com.example.app/a", "Library/Application Support/Example/a",
          "Library/Group Containers/ABCDE12345.com.example.app/a", "Library/Group Containers/com.example.application/a",
          "Library/Group Containers/com.Example.app/a", "Library/LaunchAgents/com.example.app.helper.plist",
          "Library/LaunchAgents/com.example.app.plist", ".config/com.example.app/a", ".var/app/com.example.app/a",
          ".config/Example/a", ".config/autostart/com.example.app.desktop"})
        home.write(rel, "data");
    // The folder exists and matches the identifier, so its absence from the expected list is due
    // to the safety engine alone.
    safety->denied.insert(home / "Library/Logs/com.example.app");

    const InstalledApp app{bundle.string(), "Example", "com.example.app", bundle, 0, InstalledApp::Origin::user, {}};
    const auto items = service().uninstallTargets(app);
    std::vector<std::string> got;
    for (const auto& item : items) {
        // Adds the safety level only where it is safe, which must hold for the bundle and for none
        // of the data found with it.
        got.push_back(fs::relative(item.url, home.path()).string() + (item.isSelected ? " +" : " -") +
                      (item.safety == SafetyLevel::safe ? " safe" : ""));
        EXPECT_EQ(item.detail, item.url.string());
        EXPECT_EQ(item.displayName, item.url.filename().string());
        EXPECT_FALSE(item.requiresHelper);
    }
    // Matches on the identifier are selected; the two folders found through the name "Example" are
    // offered unselected. The near misses com.example.application, com.Example.app and the
    // helper's launch agent must not appear at all.
    EXPECT_EQ(got, (std::vector<std::string>{
                       "Applications/Example.app + safe", "Library/Application Support/com.example.app +",
                       "Library/Caches/com.example.app +", "Library/Preferences/com.example.app.plist +",
                       "Library/Application Support/Example -", "Library/Group Containers/ABCDE12345.com.example.app +",
                       "Library/LaunchAgents/com.example.app.plist +", ".var/app/com.example.app +", ".config/com.example.app +",
                       ".config/Example -", ".config/autostart/com.example.app.desktop +"}));
}

TEST_F(UninstallerServiceTest, GuardsAndFallbacks) {
    // Puts a file into the shared folders named below, so that an empty result comes from a
    // refusal and not from a missing folder.
    home.writeTree({
        {"Library/Application Support/same.name/a", "x"},
        {".local/share/applications/x.desktop", "x"},
        {".config/autostart/y.desktop", "x"},
        {"Library/Caches/a", "x"},
    });
    auto s = service();

    // A name equal to the identifier gives its folder once, selected.
    auto items = s.uninstallTargets({"/nowhere", "same.name", "same.name", "/nowhere", 0});
    ASSERT_EQ(items.size(), 1u);
    EXPECT_TRUE(items[0].isSelected);

    // Names and identifiers that would reach shared folders: the Library's and home's children,
    // the folders apps are installed in.
    for (const char* token : {"applications", "autostart", "Caches"}) {
        // None.app is never created, so the bundle itself adds no item and any result would have
        // to come from the token.
        const fs::path fakeApp = home / "Applications/None.app";
        EXPECT_TRUE(s.uninstallTargets({fakeApp.string(), token, token, fakeApp, 0, InstalledApp::Origin::user, {}}).empty())
            << token;
    }
    // Here the app's path is the home folder, which does exist, so it has to be refused as a
    // bundle too.
    EXPECT_TRUE(s.uninstallTargets({home.path().string(), "Library", "Library", home.path(), 0}).empty());

    // An identifier that fell back to the path: only the bundle and the name's folder.
    const auto bundle = home.mkdir("Applications/Odd.app");
    // The identifier is an absolute path and cannot serve as a folder name, so this folder can
    // only be found through the name "Odd".
    home.write("Library/Application Support/Odd/a", "x");
    items = s.uninstallTargets({bundle.string(), "Odd", bundle.string(), bundle, 0});
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[1].url, home / "Library/Application Support/Odd");
}

// A desktop entry named by one word ("evolution.desktop") says nothing about which folders are
// its: what its id or name finds is shown, unselected, with the reason.
TEST_F(UninstallerServiceTest, ASingleWordPreselectsNothingAndSaysWhy) {
    // The id is "evolution" and the name "keyrings", which makes the two lookups hit different
    // folders. The second one holds a login keyring, the sort of shared data that must not be
    // preselected.
    const auto entry = home.write(".local/share/applications/evolution.desktop",
                                  "[Desktop Entry]\nType=Application\nName=keyrings\nExec=evolution\n");
    for (const char* rel : {".config/evolution/a", ".cache/evolution/a", ".local/share/keyrings/login.keyring",
                            ".local/share/evolution/mail", "Library/Application Support/evolution/a"})
        home.write(rel, "data");
    const auto apps = service().listApps();
    ASSERT_EQ(apps.size(), 1u);
    const auto items = service().uninstallTargets(apps[0]);
    std::vector<std::string> got;
    for (const auto& item : items) {
        got.push_back(fs::relative(item.url, home.path()).string() + (item.isSelected ? " +" : " -"));
        // The entry itself is certain, so it is selected and carries no note. The expected note
        // tells the user that the match is by name, may belong to another app and is unselected by
        // default.
        if (item.url == entry)
            EXPECT_FALSE(item.note);
        else
            EXPECT_EQ(item.note, std::optional<std::string>("按名称匹配，可能属于其他应用，默认不勾选")) << item.url;
    }
    EXPECT_EQ(got, (std::vector<std::string>{".local/share/applications/evolution.desktop +",
                                             "Library/Application Support/evolution -", ".config/evolution -",
                                             ".cache/evolution -", ".local/share/evolution -", ".local/share/keyrings -"}));
}

// An AppImage and the menu entry that starts it are one app: listed once, under the entry's
// name, and removed together.
TEST_F(UninstallerServiceTest, AnAppImageAndItsLauncherAreOneApp) {
    const auto image = home.write("Applications/Notes-1.2-x86_64.AppImage", "ELF");
    // The file name "appimagekit-notes" does not match the image's, so the two can be paired only
    // through Exec, whose quotes and trailing %U must not get in the way.
    const auto launcher = home.write(".local/share/applications/appimagekit-notes.desktop",
                                     "[Desktop Entry]\nType=Application\nName=Notes\nExec=\"" + image.string() + "\" %U\n");
    // Points to an AppImage that does not exist, so this entry stays an app of its own.
    home.write(".local/share/applications/other.desktop",
               "[Desktop Entry]\nType=Application\nName=Other\nExec=" + (home / "Applications/Missing.AppImage").string() + "\n");
    const auto apps = service().listApps();
    ASSERT_EQ(apps.size(), 2u);
    EXPECT_EQ(apps[0].name, "Notes");
    // The merged app takes its name from the entry but its path from the image; the launcher then
    // follows as the second target.
    EXPECT_EQ(apps[0].url, image);
    EXPECT_EQ(apps[1].name, "Other"); // its program is no AppImage listed here
    const auto items = service().uninstallTargets(apps[0]);
    ASSERT_GE(items.size(), 2u);
    EXPECT_EQ(items[0].url, image);
    EXPECT_EQ(items[1].url, launcher);
    EXPECT_TRUE(items[0].isSelected && items[1].isSelected);
}

// Apps are looked for in the user's AppImage folder only: a folder at the system's top named
// like another system's application folder (here below a fixture root standing for "/") is no
// place this system installs apps in, and what lies there is never offered.
TEST_F(UninstallerServiceTest, TheDefaultAppFoldersAreTheUsersOnly) {
    const auto image = home.write("Applications/NotesApp-3.1-x86_64.AppImage", "ELF");
    system.write("Applications/Intruder-1.0-x86_64.AppImage", "ELF");
    system.write("Applications/Utilities/Tool-2.0.AppImage", "ELF");
    // Uses the service's real defaults instead of the fixture's roots, since the defaults are what
    // is being tested.
    auto roots = UninstallerService::defaultRoots(home.path());
    roots.system.reset();
    for (auto& folder : roots.bundleFolders) {
        EXPECT_TRUE(isSameOrInside(folder, home.path())) << folder;
        // Moves a folder outside home below the fixture root, so "/Applications" would become
        // Applications in the system tree, where the intruder files lie. relative_path is needed
        // because joining an absolute path would replace the fixture root. EXPECT_TRUE does not
        // stop the test, so the listing is checked as well.
        if (!isSameOrInside(folder, home.path())) folder = system.path() / folder.relative_path();
    }
    const UninstallerService uninstaller(std::make_shared<LocalFileSystemService>(), safety, home.path(), roots);
    std::vector<fs::path> listed;
    // Compares AppImages alone, so other apps the default roots may turn up do not affect the
    // result.
    for (const auto& app : uninstaller.listApps())
        if (app.url.extension() == ".AppImage") listed.push_back(app.url);
    EXPECT_EQ(listed, std::vector<fs::path>{image});
}

// An AppImage's data is named after its launcher, in any case, and autostart entries that start
// it would start a missing file at every login: all are offered with it. Whether the launcher is
// named like the app or by an integration tool, the same folders are found; only the entries
// that start this AppImage are checked, the folders found by a single word are not.
TEST_F(UninstallerServiceTest, AnAppImageTakesItsDataAndAutostartEntries) {
    // The first launcher's id is "notesapp", equal to the data folders' name; the second's is not,
    // so there the folders must be found through the name "NotesApp" with case ignored.
    const struct { const char* launcher; } launchers[] = {{"notesapp.desktop"}, {"appimagekit_5f0c2e-NotesApp.desktop"}};
    for (const auto& c : launchers) {
        // A new tree for each launcher; in the fixture's home the first round's launcher would
        // still be there in the second.
        test::TempDir scratch;
        const auto image = scratch.write("Applications/NotesApp-3.1-x86_64.AppImage", "ELF");
        // Ends without a line break so that each entry can add its own arguments to Exec.
        const std::string starts = "[Desktop Entry]\nType=Application\nName=NotesApp\nExec=" + image.string();
        scratch.write(std::string(".local/share/applications/") + c.launcher, starts + " %U\n");
        for (const char* rel : {".config/notesapp/settings.json", ".local/share/notesapp/notes.db", ".cache/notesapp/c"})
            scratch.write(rel, "x");
        scratch.write(".config/autostart/notesapp.desktop", starts + " --hidden\n");
        // The image is not the first word of this command: "env" and an assignment come before it,
        // and the path is quoted. The entry must still count as starting the AppImage.
        scratch.write(".config/autostart/tray.desktop",
                      "[Desktop Entry]\nType=Application\nName=T\nExec=env A=1 \"" + image.string() + "\" --tray\n");
        // Starts a different AppImage, so it must not be offered, and neither must the
        // notesapp-other folder below, which merely begins with the app's name.
        scratch.write(".config/autostart/other.desktop", "[Desktop Entry]\nType=Application\nName=O\nExec=" +
                                                             (scratch / "Applications/Other.AppImage").string() + "\n");
        scratch.write(".config/notesapp-other/x", "x");
        auto roots = test::homeDataRoots(scratch.path());
        roots.bundleFolders = {scratch / "Applications"};
        roots.desktopEntries = scratch / ".local/share/applications";
        const UninstallerService service(std::make_shared<LocalFileSystemService>(), safety, scratch.path(), roots);
        const auto apps = service.listApps();
        ASSERT_EQ(apps.size(), 1u) << c.launcher;
        EXPECT_EQ(apps[0].name, "NotesApp");
        EXPECT_EQ(apps[0].bundleID, fs::path(c.launcher).stem().string());
        std::vector<std::string> got;
        for (const auto& item : service.uninstallTargets(apps[0]))
            got.push_back(fs::relative(item.url, scratch.path()).string() + (item.isSelected ? " +" : " -"));
        // The AppImage and its launcher first, then the rest in a stable order.
        ASSERT_GE(got.size(), 2u);
        // The first two items stay in place because their order is part of the check. The size
        // check above keeps begin() + 2 inside the vector.
        std::sort(got.begin() + 2, got.end());
        EXPECT_EQ(got,
                  (std::vector<std::string>{"Applications/NotesApp-3.1-x86_64.AppImage +",
                                            std::string(".local/share/applications/") + c.launcher + " +", ".cache/notesapp -",
                                            ".config/autostart/notesapp.desktop +", ".config/autostart/tray.desktop +",
                                            ".config/notesapp -", ".local/share/notesapp -"}))
            << c.launcher;
    }
}

// The desktop's per-app folders are looked up by the app's identifier and name in any case, the
// exact spelling first.
TEST_F(UninstallerServiceTest, PerAppFoldersAreFoundInAnyCase) {
    home.write(".local/share/applications/org.example.Mail.desktop", "[Desktop Entry]\nType=Application\nName=Mail\nExec=mail\n");
    // Needs a file system that tells case apart, as org.example.Mail and org.example.mail must be
    // two folders. The Mail2 folder checks that ignoring case does not loosen the match to a
    // prefix.
    for (const char* rel : {".config/org.example.Mail/a", ".config/org.example.mail/a", ".cache/ORG.EXAMPLE.MAIL/a",
                            ".local/share/mail/a", ".local/state/Mail/a", ".config/org.example.Mail2/a"})
        home.write(rel, "x");
    const auto apps = service().listApps();
    ASSERT_EQ(apps.size(), 1u);
    std::vector<std::string> got;
    for (const auto& item : service().uninstallTargets(apps[0]))
        got.push_back(fs::relative(item.url, home.path()).string() + (item.isSelected ? " +" : " -"));
    // Folders found by the dotted identifier are selected in whatever case they are spelled, while
    // those found by the single word "Mail" are only offered.
    EXPECT_EQ(got, (std::vector<std::string>{".local/share/applications/org.example.Mail.desktop +", ".config/org.example.Mail +",
                                             ".config/org.example.mail +", ".cache/ORG.EXAMPLE.MAIL +", ".local/share/mail -",
                                             ".local/state/Mail -"}));
}

} // namespace
} // namespace ovra
