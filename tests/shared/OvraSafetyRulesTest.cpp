/*
 * Checks the rules that decide whether a path may be deleted, by comparing the exact reason text,
 * or its absence. Tables of paths are split into components and handed to
 * denyReasonForResolvedComponents, which judges names; denyReason, tested later, first
 * standardizes a location and follows links in its parents. Rules built without a home cover the
 * system and the folders below the users roots; a home adds its own lists, which can change the
 * reason given. Since several rules can match one path, the expected text also fixes the order in
 * which they are tested.
 */
#include "common/Paths.h"
#include "shared/OvraHelperSecurity.h"
#include "shared/OvraSafetyRules.h"
#include "testkit/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <random>
#include <string>

namespace ovra {
namespace {

namespace fs = std::filesystem;

// Each rule has its own wording, so a matching text shows which rule answered and not just that
// the path was refused.
const std::string kRoot = "不允许删除根目录";
const std::string kUpward = "路径包含非法的上跳分量";
const std::string kVolume = "不允许删除卷的挂载根";
const std::string kKeys = "密钥目录受保护，禁止删除";
const std::string kArea = "位于受保护区域，禁止删除";
// The name is put between the curly quotes U+201C and U+201D. For exact, home and content reasons
// it is spelled as the caller gave it; package, data and app data reasons name it in lower case.
std::string exactText(const std::string& n) { return "\u201C" + n + "\u201D 是受保护的系统/用户目录"; }
std::string packageText(const std::string& n) { return "\u201C" + n + "\u201D 是受保护的图库/资料库，禁止删除"; }
std::string homeText(const std::string& n) { return "\u201C" + n + "\u201D 是受保护的用户主目录"; }
std::string contentText(const std::string& n) { return "\u201C" + n + "\u201D 是受保护的用户内容目录"; }
std::string dataText(const std::string& n) {
    return "\u201C" + n + "\u201D 是受保护的用户数据目录（云同步/邮件/备份），禁止删除";
}
std::string appDataText(const std::string& n) { return "\u201C" + n + "\u201D 是受保护的应用数据根目录，禁止整体删除"; }

struct Case {
    const char* path;
    std::optional<std::string> reason; // none = deletable
};

std::optional<std::string> reasonFor(const OvraSafetyRules& rules, const std::string& path) {
    return rules.denyReasonForResolvedComponents(pathComponents(path));
}

void expectCases(const OvraSafetyRules& rules, const std::vector<Case>& cases) {
    for (const auto& c : cases) EXPECT_EQ(reasonFor(rules, c.path), c.reason) << c.path;
}

TEST(OvraSafetyRules, DaemonRulesFollowTheOrderedTests) {
    const OvraSafetyRules rules;
    // Denying ignores case, but the /usr/local exemption does not: "/USR/local/bin" is denied
    // while "/usr/local/bin/tool" may go. A leading /private is dropped only in front of some
    // folders, so "/private/etc/hosts" is judged as "/etc/hosts" but "/private/Users/x" is not
    // treated as a home. With nested packages the outermost is named. Key and mail folders are
    // denied with everything in them; Music or Containers only as the folder itself.
    expectCases(rules,
                {
                    {"/", kRoot},
                    // Volumes
                    {"/Volumes/Backup", kVolume},
                    {"/volumes/BACKUP", kVolume},
                    {"/Volumes", exactText("Volumes")},
                    {"/Volumes/Backup/old.log", std::nullopt},
                    {"/media/USB", kVolume},
                    {"/media/alice/", kVolume},
                    {"/mnt/backup", kVolume},
                    {"/run/media/alice/USB", kArea},
                    {"/media/alice/USB/old.log", std::nullopt},
                    {"/mnt/backup/old.log", std::nullopt},
                    // Roots no Linux system has are not guarded; their Linux counterparts are.
                    {"/Applications", std::nullopt},
                    {"/Applications/Foo.app", std::nullopt},
                    // System areas and the /private folding
                    {"/private/etc/hosts", kArea},
                    {"/etc/hosts", kArea},
                    {"/private/var/db/x", kArea},
                    {"/var/db/x", kArea},
                    {"/private/var/log/system.log", std::nullopt},
                    {"/private/tmp/x", std::nullopt},
                    {"/private/Users/x", std::nullopt},
                    {"/usr/local", std::nullopt},
                    {"/usr/local/bin/tool", std::nullopt},
                    {"/usr/bin/tool", kArea},
                    {"/usr", kArea},
                    {"/usr/localx", kArea},
                    {"/usr/LOCAL/bin/tool", kArea}, // another folder inside /usr on a case-sensitive disk
                    {"/USR/local/bin", kArea},
                    {"/Library/LaunchDaemons/x.plist", std::nullopt},
                    {"/Library/Caches/x", std::nullopt},
                    {"/System/Library", std::nullopt},
                    {"/etc/systemd/system/x.service", kArea},
                    {"/ETC/hosts", kArea},
                    {"/etc", kArea},
                    {"/etcx/y", std::nullopt},
                    {"/var/db", kArea},
                    // Library packages: the lower-cased component is named, anywhere on the path
                    {"/Volumes/Disk/Photos Library.PhotosLibrary", packageText("photos library.photoslibrary")},
                    {"/Volumes/Disk/Photos Library.photoslibrary/database/x.db", packageText("photos library.photoslibrary")},
                    {"/tmp/a.fcpbundle/b.musiclibrary", packageText("a.fcpbundle")},
                    {"/tmp/.photoslibrary", packageText(".photoslibrary")},
                    {"/tmp/report.photoslibrary.txt", std::nullopt},
                    {"/Library/Logs/Photos Library.photoslibrary/x", packageText("photos library.photoslibrary")},
                    // Every user's home
                    {"/Users/alice", homeText("alice")},
                    // A name that looks like a placeholder reads as it stands.
                    {"/Users/50%@ off %d", homeText("50%@ off %d")},
                    {"/Users/alice/Music", contentText("Music")},
                    {"/Users/alice/MUSIC", contentText("MUSIC")},
                    {"/Users/alice/Music/song.mp3", std::nullopt},
                    {"/Users/alice/.ssh/id", kKeys},
                    {"/Users/alice/.GnuPG", kKeys},
                    {"/Users/alice/Library/Mail/V10/x", dataText("mail")},
                    {"/Users/alice/Library/Mobile Documents", dataText("mobile documents")},
                    {"/Users/alice/Library/Containers", appDataText("containers")},
                    {"/Users/alice/Library/Application Support", appDataText("application support")},
                    {"/Users/alice/Library/Containers/com.example.app", std::nullopt},
                    {"/Users/alice/Library/Caches/x", std::nullopt},
                    {"/Users", exactText("Users")},
                });
}

TEST(OvraSafetyRules, LinuxLayoutIsDataBesideTheListedPaths) {
    const OvraSafetyRules rules;
    // Two kinds of entry meet here. /var/log or /srv is denied only as itself, so its contents can
    // go; /boot or /var/lib is denied with everything below. Whole components are compared, so
    // /var/lib does not cover "/var/libx/y" and /boot does not cover "/bootstrap/x".
    expectCases(rules, {
                           {"/home", exactText("home")},
                           {"/root", exactText("root")},
                           {"/media", exactText("media")},
                           {"/mnt", exactText("mnt")},
                           {"/srv", exactText("srv")},
                           {"/var", exactText("var")},
                           {"/private/var", exactText("var")},
                           {"/var/cache", exactText("cache")},
                           {"/var/log", exactText("log")},
                           {"/private/var/log", exactText("log")},
                           {"/Library/Caches", std::nullopt},
                           {"/Library/Logs", std::nullopt},
                           {"/var/cache/apt/archives/x.deb", std::nullopt},
                           {"/var/log/syslog.1", std::nullopt},
                           {"/media/usb/file", std::nullopt},
                           {"/srv/www/cache", std::nullopt},
                           {"/boot/vmlinuz", kArea},
                           {"/dev/sda", kArea},
                           {"/proc/1/mem", kArea},
                           {"/sys/class", kArea},
                           {"/run/user/1000", kArea},
                           {"/lib/x", kArea},
                           {"/lib64/ld.so", kArea},
                           {"/lib32/x", kArea},
                           {"/var/lib/dpkg/status", kArea},
                           {"/var/spool/cron", kArea},
                           {"/snap/core", kArea},
                           {"/var/libx/y", std::nullopt},
                           {"/bootstrap/x", std::nullopt},
                           // /home counts as a users root
                           {"/home/alice", homeText("alice")},
                           {"/home/alice/Videos", contentText("Videos")},
                           {"/home/alice/Templates", contentText("Templates")},
                           {"/home/alice/Public", contentText("Public")},
                           {"/home/alice/Downloads", contentText("Downloads")},
                           {"/home/alice/.ssh", kKeys},
                           {"/home/alice/.gnupg/pubring.kbx", kKeys},
                           {"/home/alice/Library/Mail/x", dataText("mail")},
                           {"/home/alice/.cache/thumbnails/x.png", std::nullopt},
                           {"/home/alice/Videos/clip.mp4", std::nullopt},
                       });
}

TEST(OvraSafetyRules, RawComponentListsAreJudgedAsGiven) {
    const OvraSafetyRules rules;
    // An empty list names no path, and it gets the root's refusal rather than passing as
    // deletable.
    EXPECT_EQ(rules.denyReasonForResolvedComponents({}), kRoot);
    EXPECT_EQ(rules.denyReasonForResolvedComponents({"/"}), kRoot);
    // A ".." in a raw list is refused, not resolved: "/tmp/.." is reported as an upward step
    // although it would lead to the root. denyReason, by contrast, resolves such steps before
    // judging.
    EXPECT_EQ(rules.denyReasonForResolvedComponents({"/", "Library", "Caches", "..", "Preferences"}), kUpward);
    EXPECT_EQ(rules.denyReasonForResolvedComponents({"/", "tmp", ".."}), kUpward);
    // Components with slashes, empty and "." pieces are whole components too.
    EXPECT_EQ(rules.denyReasonForResolvedComponents({"/usr/bin"}), kArea);
    EXPECT_EQ(rules.denyReasonForResolvedComponents({"/", "usr/bin", ""}), kArea);
    // The "." and the empty piece drop out, leaving /home/alice; otherwise such padding could hide
    // a home.
    EXPECT_EQ(rules.denyReasonForResolvedComponents({"/", ".", "home", "", "alice"}), homeText("alice"));
    EXPECT_EQ(rules.denyReasonForResolvedComponents({"/", "/"}), kRoot);
}

TEST(OvraSafetyRules, LetterCaseAndUnicodeFormDoNotMatterButNamesKeepTheCallersForm) {
    const OvraSafetyRules rules;
    // The same visible name in two byte forms: nfc has the one code point U+00E9 for the last
    // letter, nfd has e followed by the combining accent U+0301.
    const std::string nfc = "Jos\u00e9";
    const std::string nfd = "Jose\u0301";
    // Both forms are recognized as a home, and the text repeats the bytes passed in. Normalizing
    // the shown name would make one of the two comparisons fail.
    EXPECT_EQ(reasonFor(rules, "/Users/" + nfd), homeText(nfd));
    EXPECT_EQ(reasonFor(rules, "/Users/" + nfc), homeText(nfc));
    // A decomposed package suffix and a decomposed, upper-case protected name.
    EXPECT_EQ(reasonFor(rules, "/tmp/x.FCPBUNDLE"), packageText("x.fcpbundle"));
    EXPECT_EQ(reasonFor(rules, "/home/a/DOCUMENTS"), contentText("DOCUMENTS"));
    EXPECT_EQ(reasonFor(rules, "/HOME/a/Library/MAIL"), dataText("mail"));
    // Non-ASCII upper case (full mapping): "ÉTÉ" and "été" are one name.
    const OvraSafetyRules home(fs::path("/srv/\u00e9t\u00e9"));
    EXPECT_EQ(reasonFor(home, "/srv/\u00c9T\u00c9/.ssh/x"), kArea);
    EXPECT_EQ(reasonFor(home, "/srv/\u00c9T\u00c9"), exactText("\u00c9T\u00c9"));
    // Case is folded but accents are not, so the plain letters are another folder.
    EXPECT_EQ(reasonFor(home, "/srv/ETE"), std::nullopt);
}

TEST(OvraSafetyRules, CanonicalFormFoldsPrivateAndKeepsBytesThatAreNotUtf8) {
    using L = ComponentList;
    // The private component goes only when a folder such as var or etc follows; before Users, or
    // alone at the end, it stays.
    EXPECT_EQ(OvraSafetyRules::canonicalLower({"/", "private", "var", "log"}), (L{"/", "var", "log"}));
    EXPECT_EQ(OvraSafetyRules::canonicalLower({"/", "PRIVATE", "Etc"}), (L{"/", "etc"}));
    EXPECT_EQ(OvraSafetyRules::canonicalLower({"/", "private", "Users"}), (L{"/", "private", "users"}));
    EXPECT_EQ(OvraSafetyRules::canonicalLower({"/", "private"}), (L{"/", "private"}));
    EXPECT_EQ(OvraSafetyRules::canonicalLower({"A\u0308"}), (L{"\u00e4"}));
    EXPECT_EQ(OvraSafetyRules::canonicalLower({"\u0130"}), (L{"i\u0307"})); // full mapping, no Turkish rule
    EXPECT_EQ(OvraSafetyRules::canonicalLower({"\u00c4\xff"}), (L{"\u00e4\xff"}));
    // Replacing bad bytes with U+FFFD would make these two different names equal, so the canonical
    // form keeps them and only the displayed text below is replaced.
    EXPECT_NE(OvraSafetyRules::canonicalLower({"a\xfe"}), OvraSafetyRules::canonicalLower({"a\xff"}));
    // A bad name is shown as valid UTF-8 text.
    EXPECT_EQ(OvraSafetyRules().denyReasonForResolvedComponents({"/", "home", "b\xff"}), homeText("b\uFFFD"));

    // The path comes first and the root second. It is a prefix test on whole components, so
    // equality counts as inside and a parent does not.
    EXPECT_TRUE(OvraSafetyRules::isInsideOrEqual({"/", "usr", "local"}, {"/", "usr", "local"}));
    EXPECT_TRUE(OvraSafetyRules::isInsideOrEqual({"/", "usr", "local", "x"}, {"/", "usr", "local"}));
    EXPECT_FALSE(OvraSafetyRules::isInsideOrEqual({"/", "usr", "localx"}, {"/", "usr", "local"}));
    EXPECT_FALSE(OvraSafetyRules::isInsideOrEqual({"/", "usr"}, {"/", "usr", "local"}));
}

TEST(OvraSafetyRules, ConstantListsHaveTheirSizes) {
    // Size and position are both pinned, and the entries are stored in canonical form: lower case,
    // with /var/db rather than /private/var/db. An entry in another form would not match a
    // canonical path.
    EXPECT_EQ(OvraSafetyRules::denySubtreesStatic().size(), 17u);
    EXPECT_EQ(OvraSafetyRules::denySubtreesStatic()[4], (ComponentList{"/", "etc"}));
    EXPECT_EQ(OvraSafetyRules::denySubtreesStatic()[5], (ComponentList{"/", "var", "db"}));
    EXPECT_TRUE(OvraSafetyRules::denyExactStatic().count({"/", "var", "log"}));
    // The daemon may empty its roots, never remove them.
    for (const auto& root : OvraHelperSecurity::deletableRoots())
        EXPECT_TRUE(OvraSafetyRules::denyExactStatic().count(OvraSafetyRules::canonicalLower(pathComponents(root)))) << root;
    EXPECT_TRUE(OvraSafetyRules().extraDenyExact().empty());
    EXPECT_TRUE(OvraSafetyRules().extraDenySubtrees().empty());
}

TEST(OvraSafetyRules, RulesForAHomeReportItsOwnLocationsFirst) {
    // A home below /Users matches two sets of rules. Its exact list is asked before the rules for
    // every home, so bob's Documents gets the exact text and alice's the content text. The key
    // rule still precedes the home's subtrees, as .ssh/config shows.
    const OvraSafetyRules rules(fs::path("/Users/bob"));
    EXPECT_EQ(rules.extraDenyExact().size(), 11u + 3u);
    EXPECT_EQ(rules.extraDenySubtrees().size(), 7u);
    expectCases(rules, {
                           {"/Users/bob", exactText("bob")},
                           {"/Users/BOB", exactText("BOB")},
                           {"/Users/bob/Library", exactText("Library")},
                           {"/users/bob/LIBRARY", exactText("LIBRARY")},
                           {"/Users/bob/Documents", exactText("Documents")},
                           {"/Users/bob/Videos", exactText("Videos")},
                           {"/Users/bob/Library/Group Containers", exactText("Group Containers")},
                           {"/Users/alice/Documents", contentText("Documents")},
                           {"/Users/bob/Documents/report.pdf", std::nullopt},
                           {"/Users/bob/.ssh/config", kKeys},
                           {"/Users/bob/Library/Caches/x", std::nullopt},
                       });
}

TEST(OvraSafetyRules, AHomeOutsideTheUsersRootsIsCoveredByItsOwnLists) {
    // The home is standardized first: "." drops out and "x/.." cancels, which leaves /srv/u.
    const OvraSafetyRules rules(fs::path("/srv/u/./x/../"));
    // The rules for every home do not reach /srv, so another folder there, "/srv/other/.ssh", is
    // not covered. For this home the key and mail folders are denied as areas with their contents,
    // while Downloads and Containers are denied only as themselves.
    expectCases(rules, {
                           {"/srv/u", exactText("u")},
                           {"/srv/u/Downloads", exactText("Downloads")},
                           {"/srv/u/Library/Containers", exactText("Containers")},
                           {"/srv/u/.ssh", kArea},
                           {"/srv/u/.gnupg/x", kArea},
                           {"/srv/u/Library/Mail/V10/x", kArea},
                           {"/srv/u/Library/Messages", kArea},
                           {"/srv/u/Library/Containers/x", std::nullopt},
                           {"/srv/u/Downloads/x.iso", std::nullopt},
                           {"/srv/other/.ssh", std::nullopt},
                       });
}

TEST(OvraSafetyRules, XdgUserFoldersAreContentFoldersOfTheHome) {
    const OvraSafetyRules rules(fs::path("/home/bob"), {"/home/bob/文档", "/home/bob/Media/Fotos", "/home/bob", "/", "relative"});
    expectCases(rules, {
                           {"/home/bob/文档", exactText("文档")},
                           {"/home/bob/Media/FOTOS", exactText("FOTOS")},
                           {"/home/bob/文档/x.odt", std::nullopt},
                           {"/home/bob/Media", std::nullopt},
                       });
    // Fourteen entries come from the home itself, as in the test for /Users/bob, and two from the
    // list. The home, the root and the relative path add nothing.
    EXPECT_EQ(rules.extraDenyExact().size(), 14u + 2u);
}

TEST(OvraSafetyRules, LocationsAreStandardizedAndJudgedByTheirOwnLocation) {
    test::TempDir t;
    const fs::path home = t.mkdir("home/bob");
    // The folder must exist for the link made to it below to resolve. Documents is not created,
    // yet is judged by name, so the last component need not exist.
    t.mkdir("home/bob/.ssh");
    fs::create_directory_symlink("/usr", t / "usr-link");
    fs::create_directory_symlink(home / ".ssh", t / "keys");
    fs::create_directory_symlink(home, t / "bob-link");
    const OvraSafetyRules rules(home);

    // A link in the parent path leads into a protected place.
    EXPECT_EQ(rules.denyReason(t / "usr-link/bin/ls"), kArea);
    EXPECT_EQ(rules.denyReason(t / "keys/id_ed25519"), kArea);
    EXPECT_EQ(rules.denyReason(t / "bob-link/Documents"), exactText("Documents"));
    // The link itself is judged where it lies: removing it never touches its target.
    EXPECT_EQ(rules.denyReason(t / "usr-link"), std::nullopt);
    EXPECT_TRUE(rules.isAllowed(t / "keys"));
    // Standardization: "..", "." and a trailing "/".
    EXPECT_EQ(rules.denyReason("/tmp/../etc/passwd"), kArea);
    EXPECT_EQ(rules.denyReason("/usr/local/./bin/"), std::nullopt);
    EXPECT_EQ(rules.denyReason("/"), kRoot);
    EXPECT_EQ(rules.denyReason(home.native() + "/"), exactText("bob"));
    EXPECT_FALSE(rules.isAllowed(home / "Library"));
}

// Random paths: nothing crashes, and every path inside a denied subtree is denied.
TEST(OvraSafetyRules, PropertyNoInputCrashesAndSubtreesStayDenied) {
    const std::vector<std::string> pieces{
        "",      ".",       "..",      "/",      "usr",  "local",           "LOCAL", "private", "var",     "etc",
        "Users", "home",    "Library", "Mail",   ".ssh", "x.photoslibrary", "a.b.",  "é",       "e\u0301", "\xff",
        "\xc3",  "Volumes", "\u0130",  "日本語", "a/b",  "Containers"};
    // A fixed seed with raw generator output, whose sequence the C++ standard specifies, repeats
    // the same lists on each run, so a failure can be reproduced.
    std::mt19937 rng(20261214);
    const OvraSafetyRules daemon;
    const OvraSafetyRules app(fs::path("/home/bob"));
    for (int i = 0; i < 20000; ++i) {
        ComponentList list;
        // Three lists in four on average start at the root, and zero to six pieces follow, so
        // relative and empty lists can occur as well. The results are discarded: returning at all
        // is what is tested.
        if (rng() % 4) list.emplace_back("/");
        const size_t n = rng() % 7;
        for (size_t k = 0; k < n; ++k) list.push_back(pieces[rng() % pieces.size()]);
        (void)daemon.denyReasonForResolvedComponents(list);
        (void)app.denyReasonForResolvedComponents(list);
    }

    // Only ASCII letters are raised, byte by byte, which leaves multi-byte characters intact. A
    // denied name must stay denied in the mixed case.
    auto randomCase = [&](std::string s) {
        for (char& ch : s)
            if (ch >= 'a' && ch <= 'z' && rng() % 2) ch = static_cast<char>(ch - 'a' + 'A');
        return s;
    };
    // No tail is "..", since that is refused whatever the root and would prove nothing; "..x" is
    // an ordinary name.
    const std::vector<std::string> tails{"x", "..x", "a.txt", "usr", "local", "日本", "\xfe", "b c"};
    auto checkBelow = [&](const OvraSafetyRules& rules, const ComponentList& root) {
        for (int i = 0; i < 200; ++i) {
            ComponentList list{"/"};
            for (size_t k = 1; k < root.size(); ++k) list.push_back(randomCase(root[k]));
            const size_t n = rng() % 4;
            for (size_t k = 0; k < n; ++k) list.push_back(tails[rng() % tails.size()]);
            // Skips the one exempt place. It compares exact spelling as the rules do: {"/", "usr",
            // "local"} is skipped, while {"/", "uSr", "local"} must still be denied. The size test
            // comes first to keep list[2] in range.
            const bool excepted = list.size() >= 3 && list[1] == "usr" && list[2] == "local";
            if (excepted) continue;
            // Only the presence of a reason is checked, because an earlier rule may answer first,
            // as with a .ssh folder.
            EXPECT_TRUE(rules.denyReasonForResolvedComponents(list).has_value()) << testing::PrintToString(list);
        }
    };
    for (const auto& root : OvraSafetyRules::denySubtreesStatic()) checkBelow(daemon, root);
    // These come from the home's own list, so they are judged by the rules built for that home.
    for (const auto& root : app.extraDenySubtrees()) checkBelow(app, root);
}

} // namespace
} // namespace ovra
