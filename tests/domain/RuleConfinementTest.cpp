// Where the items of cleanup rules may lie: rules checked when a library is decoded, items
// when found and removed, on a fixture home only.
#include "common/Paths.h"
#include "domain/DefaultSafetyEngine.h"
#include "domain/DefinitionsLibrary.h"
#include "domain/RuleConfinement.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace ovra {
namespace {

namespace fs = std::filesystem;

// Each rule made here has the id "r". The library test below keeps two of them side by side, so
// decoding does not drop a rule for a repeated id.
CleanupDefinition rule(const std::string& category, std::vector<std::string> paths) {
    CleanupDefinition d;
    d.id = "r";
    d.category = category;
    d.title = "t";
    d.description = "d";
    d.paths = std::move(paths);
    return d;
}

// Puts each pattern through two gates, the direct check and the decoding of a library, and expects
// the same answer from both. A rule refused by the check must not get in through a definitions
// file.
TEST(RuleConfinement, RulesReachingBeyondJunkPlacesAreRefusedAtDecode) {
    struct Case {
        const char* pattern;
        const char* category;
        bool accepted;
    };
    const Case cases[] = {
        // Escapes from the home and whole trees.
        {"/*", "system-junk", false},
        {"/", "system-junk", false},
        {"/tmp/*", "system-junk", false},
        {"/var/*", "system-junk", false},
        {"/var/log", "system-junk", false}, // the root itself
        {"/var/log/../../etc/*", "system-junk", false},
        {"/home/*/.cache/*", "system-junk", false},
        {"~", "system-junk", false},
        {"~/", "system-junk", false},
        {"~/..", "system-junk", false},
        {"~/../other/.cache", "system-junk", false},
        {"~/.cache/../Documents/*", "system-junk", false},
        {"~/./.cache", "system-junk", false},
        {"~/*", "system-junk", false},
        {"~/.*", "system-junk", false},
        {"~/D*/x", "system-junk", false},
        // Content folders, except installers and partial downloads lying directly in Downloads.
        {"~/Documents/*", "system-junk", false},
        {"~/documents/old", "system-junk", false},
        {"~/Pictures", "system-junk", false},
        {"~/Videos/*.tmp", "system-junk", false},
        {"~/Downloads/*", "system-junk", false},
        {"~/Downloads/*.pdf", "system-junk", false},
        {"~/Downloads/sub/*.deb", "system-junk", false},
        {"~/Downloads/*.*", "system-junk", false},
        {"~/Downloads/*.deb", "system-junk", true},
        {"~/Downloads/*.AppImage", "system-junk", true},
        {"~/Downloads/*.crdownload", "system-junk", true},
        // Credential stores, and what holds them.
        {"~/.ssh/*", "system-junk", false},
        {"~/.gnupg", "privacy", false},
        {"~/.local/share/keyrings/*", "privacy", false},
        {"~/.local/share/*", "system-junk", false},
        {"~/.local/*", "system-junk", false},
        {"~/.local", "system-junk", false},
        {"~/.password-store/*", "privacy", false},
        {"~/.mozilla/firefox/*", "privacy", false},
        {"~/.mozilla", "privacy", false},
        {"~/.config/google-chrome/*", "system-junk", false},
        {"~/.config/*", "system-junk", false},
        {"~/.config/google-chrome/*/Login Data", "privacy", true},
        {"~/.config/google-chrome/*/Cookies", "privacy", true},
        {"~/.config/google-chrome/*/Cookies", "system-junk", false},
        {"~/.mozilla/firefox/*/logins.json", "system-junk", false},
        {"~/.config/google-chrome/*/GPUCache", "system-junk", true},
        // Ovra's own data.
        {"~/.local/share/Ovra", "system-junk", false},
        {"~/.local/share/Ovra/*", "system-junk", false},
        {"~/.config/Ovra/Ovra.conf", "system-junk", false},
        {"~/.local/state/Ovra/log/*", "system-junk", false},
        // Ordinary junk.
        {"~/.cache/*", "system-junk", true},
        {"~/.var/app/*/cache/*", "system-junk", true},
        {"~/.local/share/Trash/files/*", "system-junk", true},
        {"/var/log/*.gz", "system-junk", true},
        {"/var/log/*/*.gz", "system-junk", true},
        {"/var/crash/*.crash", "system-junk", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " in " + c.category);
        // The check needs the whole definition because the category matters: the Chrome Cookies
        // pattern is accepted for privacy and refused for system-junk.
        const auto definition = rule(c.category, {c.pattern});
        // The check returns a breach or nothing, so no value means accepted.
        EXPECT_EQ(!RuleConfinement::patternBreach(c.pattern, definition).has_value(), c.accepted);
        // Decoded in a library beside a sound rule: the sound one always stays.
        const nlohmann::json library{
            {"version", 3},
            {"definitions", {rule("system-junk", {"~/.cache/*"}), rule(c.category, {"~/.npm/_logs", c.pattern})}}};
        // The tested rule also carries a harmless path, ~/.npm/_logs. One bad pattern still costs
        // the whole rule, not just that pattern, while decoding itself succeeds.
        const auto decoded = DefinitionsLibrary::decode(library.dump());
        // Must stop the test on failure, as the next line reads the value.
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded.value().definitions.size(), c.accepted ? 2u : 1u);
    }
}

TEST(RuleConfinement, EveryBuiltInRuleStaysAndNamesItsSystemRoots) {
    const auto raw = nlohmann::json::parse(builtInDefinitionsJson());
    // The raw JSON is counted separately because decoding drops refused rules silently; a built-in
    // rule that breaks confinement would show only as a smaller number.
    EXPECT_EQ(DefinitionsLibrary::bundled().definitions.size(), raw["definitions"].size());
    for (const auto& d : DefinitionsLibrary::bundled().definitions)
        EXPECT_EQ(RuleConfinement::ruleBreach(d), std::nullopt) << d.id;
    // Roots are lists of path components with "/" as the first. The comparison covers order too,
    // so a new or reordered system root fails here until the list is updated.
    EXPECT_EQ(RuleConfinement::systemJunkRoots(), (std::vector<ComponentList>{{"/", "var", "crash"}, {"/", "var", "log"}}));
}

// The item check on a fixture home, with a localized content folder and Ovra's data in an
// XDG place of its own.
TEST(RuleConfinement, ItemsOfRulesLieOnlyWhereJunkLives) {
    // Removes the need for a real home: the engine gets its home, content folders and own data
    // folders passed in.
    test::TempDir dir;
    // Only the home itself is created, so the locations below it are judged without existing on
    // disk.
    const fs::path home = dir.mkdir("home");
    // The second argument lists content folders, one of them nested, and the third Ovra's own
    // folders. The English names are not passed, yet ~/Documents and ~/DOCUMENTS must be refused
    // as well.
    const DefaultSafetyEngine safety(home, {home / "Dokumente", home / "media/Bilder"},
                                     std::vector<fs::path>{dir / "xdg-data/Ovra", home / ".config/Ovra"});
    struct Case {
        std::string location; // "~" for the home
        ItemOrigin origin;
        bool allowed;
    };
    // Hides the helper function rule() for the rest of this test; here the name means an origin.
    const auto rule = ItemOrigin::cleanupRule;
    const auto privacy = ItemOrigin::privacyRule;
    const auto chosen = ItemOrigin::chosen;
    // The origin can change the answer for one path: cookies.sqlite in a Firefox profile is
    // allowed to a privacy rule and refused to a cleanup rule. The profile folder around it is
    // refused even to privacy, since it holds more than the cookies.
    const std::vector<Case> cases{
        {"~/.cache/app", rule, true},
        {"~/.cache/app/deep/file", rule, true},
        {"~/.config/google-chrome/Default/GPUCache", rule, true},
        {"~/Downloads/tool.deb", rule, true},
        {"~/Downloads/film.mkv.part", rule, true},
        {"~/Downloads/report.pdf", rule, false},
        {"~/Downloads/sub/tool.deb", rule, false},
        {"~/Downloads", rule, false},
        {"~/Documents/x", rule, false},
        {"~/DOCUMENTS/x", rule, false},
        {"~/Dokumente/x", rule, false},
        {"~/media/Bilder/y", rule, false},
        {"~/media", rule, false}, // holds a content folder
        {"~", rule, false},
        {"~/../other/.cache", rule, false},
        {"~/.ssh/id_ed25519", rule, false},
        {"~/.local/share/keyrings/login.keyring", privacy, false},
        {"~/.local/share", rule, false},
        {"~/.mozilla/firefox/abc.default", privacy, false},
        {"~/.mozilla/firefox/abc.default/cookies.sqlite", privacy, true},
        {"~/.mozilla/firefox/abc.default/cookies.sqlite", rule, false},
        {"~/.config/chromium/Default/Login Data", rule, false},
        {"~/.config/Ovra/Ovra.conf", rule, false},
        {"~/.cache/Ovra/thumbs", rule, false},
        {"/var/log/syslog.2.gz", rule, true},
        {"/var/log/apt/history.log.1.gz", rule, true},
        {"/var/log", rule, false},
        {"/var/lib/dpkg/status", rule, false},
        {"/tmp", rule, false},
        {"/etc/passwd", rule, false},
        // Picked by hand: only the safety engine's verdict applies.
        {"~/Documents/x", chosen, true},
        {"/tmp/x", chosen, true},
    };
    for (const auto& c : cases) {
        // The home is joined as plain text, so "~/.cache/app" becomes the home plus "/.cache/app".
        // The path operator / would drop the home, because the right side starts with a slash.
        // Text joining also keeps ".." in place, so the engine sees it unresolved, and a lone "~"
        // gives the home itself.
        const fs::path location =
            c.location.front() == '~' ? fs::path(home.native() + c.location.substr(1)) : fs::path(c.location);
        SCOPED_TRACE(c.location);
        const auto reason = safety.originDenyReason(location, c.origin);
        EXPECT_EQ(!reason.has_value(), c.allowed);
        // Guards the dereference for allowed cases. All refusals carry the same reason, whichever
        // rule was broken.
        if (reason) {
            EXPECT_EQ(*reason, RuleConfinement::kReasonOutside);
        }
    }
    // Ovra's data where XDG puts it, outside the home.
    EXPECT_TRUE(safety.originDenyReason(dir / "xdg-data/Ovra/history.json", rule));
    EXPECT_TRUE(safety.isInContentFolder(home / "Dokumente/x"));
    // The folder itself counts, not just what lies in it, and Downloads counts although it was not
    // passed to the engine. This question takes no origin, unlike the check above, which lets a
    // rule take tool.deb from there.
    EXPECT_TRUE(safety.isInContentFolder(home / "Downloads"));
    EXPECT_FALSE(safety.isInContentFolder(home / ".cache/x"));
}

} // namespace
} // namespace ovra
