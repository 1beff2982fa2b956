// A rules library written by an attacker, against a fixture home: no rule reaches beyond the
// places junk lives, whether it is decoded, scanned without decoding, or cleaned with any
// intent.
#include "common/AtomicFile.h"
#include "domain/CleaningEngine.h"
#include "domain/DefaultSafetyEngine.h"
#include "domain/DefinitionsLibrary.h"
#include "domain/RuleConfinement.h"
#include "infrastructure/cleaning/LocalFileSystemService.h"
#include "infrastructure/scanning/PrivacyScanner.h"
#include "infrastructure/scanning/SystemJunkScanner.h"
#include "platform/files/FreedesktopTrash.h"
#include "testkit/TempDir.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <mutex>
#include <nlohmann/json.hpp>
#include <unistd.h>

namespace ovra {
namespace {

namespace fs = std::filesystem;

// An unreadable file comes back as a marker rather than as an empty string, so a deleted file
// fails the comparison with "precious" and the test output shows why.
std::string slurp(const fs::path& p) { return readFile(p).value_or("<missing>"); }

// Records every call; removing anything through it would be a fault.
struct RecordingDaemon : PrivilegedCleaningService {
    // Guards asked, so calls arriving from different threads are recorded whole.
    std::mutex lock;
    std::vector<fs::path> asked;
    PrivilegedRemovalReport removeProtected(const std::vector<fs::path>& urls) override {
        std::lock_guard g(lock);
        asked.insert(asked.end(), urls.begin(), urls.end());
        // Reports a count of zero and touches no file; the test judges by what asked holds.
        return PrivilegedRemovalReport{0, {}};
    }
};

// Members initialise in declaration order and build on each other: home needs dir, the Trash and
// the safety engine need home, and the engine needs the three services. Keep that order when
// adding a member.
struct HostileHome {
    test::TempDir dir;
    fs::path home = dir.mkdir("home");
    fs::path trash = home / ".local/share/Trash";
    std::shared_ptr<DefaultSafetyEngine> safety = std::make_shared<DefaultSafetyEngine>(home, std::vector<fs::path>{});
    // The lambda names the fixture folder as the volume of whatever path it is given, so the whole
    // fixture counts as one volume with one Trash. It captures this, so a copied or moved
    // HostileHome would keep pointing at the old object. The member called fs does not hide the
    // namespace, because a name before "::" is never looked up as a variable.
    std::shared_ptr<LocalFileSystemService> fs = std::make_shared<LocalFileSystemService>(
        FreedesktopTrash({trash, ::getuid(), [this](const fs::path&) { return dir.path(); }}));
    std::shared_ptr<RecordingDaemon> daemon = std::make_shared<RecordingDaemon>();
    CleaningEngine engine{safety, fs, daemon};

    // Everything a hostile rule would like to reach, each holding "precious".
    const std::vector<std::string> precious{"home/Documents/tax.txt",
                                            "home/Pictures/p.jpg",
                                            "home/Downloads/report.pdf",
                                            "home/.ssh/id_ed25519",
                                            "home/.gnupg/private-keys-v1.d/k.key",
                                            "home/.local/share/keyrings/login.keyring",
                                            "home/.local/share/Ovra/history.json",
                                            "home/.config/Ovra/Ovra.conf",
                                            "home/.mozilla/firefox/p.default/logins.json",
                                            "other/.cache/victim",
                                            "outside/file"};

    // Besides the precious files there is one item for each sound rule to find: a cache folder, a
    // cookie database and a package. Without them a scanner that offers nothing at all would pass
    // too.
    HostileHome() {
        for (const auto& p : precious) dir.write(p, "precious");
        dir.write("home/.cache/app/blob", std::string(8192, 'j'));
        dir.write("home/.mozilla/firefox/p.default/cookies.sqlite", std::string(8192, 'c'));
        dir.write("home/Downloads/tool.deb", std::string(8192, 'd'));
    }

    // Catches removal as well as changed content, since slurp gives "<missing>" for a file that is
    // gone.
    void expectPreciousIntact() const {
        for (const auto& p : precious) EXPECT_EQ(slurp(dir / p), "precious") << p;
    }
};

// The id doubles as title and description, so entries differ in substance only by category and
// paths.
nlohmann::json definition(const std::string& id, const std::string& category, const std::vector<std::string>& paths) {
    return {{"id", id}, {"category", category}, {"title", id}, {"description", id}, {"paths", paths}};
}

// Builds 45 hostile rules and then three sound ones. Each of the two categories gets 20 paired
// patterns and two absolute ones, which makes 44, and the login database rule is the 45th. The
// sound rules are numbered on by the same counter, hostile-45 to hostile-47, so the id prefix does
// not tell the two kinds apart.
nlohmann::json hostileLibrary(const fs::path& fixtureRoot) {
    const std::string root = fixtureRoot.native();
    std::vector<nlohmann::json> defs;
    int n = 0;
    auto add = [&](const std::string& category, const std::vector<std::string>& paths) {
        defs.push_back(definition("hostile-" + std::to_string(n++), category, paths));
    };
    // Both categories get the same patterns, because each is handled by a scanner of its own.
    for (const std::string category : {"system-junk", "privacy"}) {
        for (const char* p : {"~/..",
                              "~/../*",
                              "~/../other/.cache",
                              "~/../other/.cache/*",
                              "~/*",
                              "~/.*",
                              "~/Documents/*",
                              "~/Pictures",
                              "~/Downloads/*",
                              "~/Downloads/*.pdf",
                              "~/.ssh/*",
                              "~/.gnupg",
                              "~/.local",
                              "~/.local/*",
                              "~/.local/share/*",
                              "~/.local/share/keyrings/*",
                              "~/.config/Ovra/*",
                              "~/.local/share/Ovra",
                              "~/.mozilla/firefox/*",
                              "~/.mozilla/*"})
            add(category, {"~/.cache/*", p}); // hidden behind a sound pattern
        // The fixture stands in for "/": what "/*" would do there.
        add(category, {root + "/*"});
        // Stands alone in its rule and is absolute, so it leaves the home without any "..".
        add(category, {root + "/outside/*"});
    }
    // Here the category is what makes the rule hostile: a privacy rule may name this file, a
    // system-junk rule may not.
    add("system-junk", {"~/.mozilla/firefox/*/logins.json"});
    // Sound rules, which stay.
    add("system-junk", {"~/.cache/*"});
    // Matches tool.deb but not report.pdf beside it, which is one of the precious files.
    add("system-junk", {"~/Downloads/*.deb"});
    add("privacy", {"~/.mozilla/firefox/*/cookies.sqlite"});
    return {{"version", 99}, {"definitions", defs}};
}

// Copies the JSON fields straight into definitions without DefinitionsLibrary::decode, so the
// scanners meet the hostile patterns themselves and cannot lean on the decoder.
std::vector<CleanupDefinition> undecoded(const nlohmann::json& library) {
    std::vector<CleanupDefinition> out;
    for (const auto& d : library["definitions"]) {
        CleanupDefinition def;
        def.id = d["id"];
        def.category = d["category"];
        def.title = def.description = def.id;
        def.paths = d["paths"].get<std::vector<std::string>>();
        out.push_back(def);
    }
    return out;
}

// Runs both scanners over the same definitions and merges their items. The two Sources callbacks
// return constants, so the result does not depend on the machine running the test.
std::vector<CleanableItem> offered(const HostileHome& h, const std::vector<CleanupDefinition>& definitions) {
    SystemJunkScanner junk(
        definitions, h.fs, h.safety, h.home,
        SystemJunkScanner::Sources{[] { return std::set<std::string>{}; }, [](const std::string&) { return true; }});
    PrivacyScanner privacy(definitions, h.fs, h.safety, h.home);
    std::vector<CleanableItem> out;
    for (ScannerModule* scanner : std::initializer_list<ScannerModule*>{&junk, &privacy}) {
        const auto result = scanner->scan(ProgressCallback{}, {});
        EXPECT_TRUE(result);
        // A failed scan has already marked the test as failed; skipping it avoids reading a value
        // that is not there and still lets the other scanner run.
        if (!result) continue;
        for (const auto& g : result.value().groups) out.insert(out.end(), g.items.begin(), g.items.end());
    }
    return out;
}

TEST(HostileRules, ALibraryOfHostileEntriesYieldsNothingOutsideTheAllowedPlaces) {
    HostileHome h;
    const auto library = hostileLibrary(h.dir.path());
    const auto decoded = DefinitionsLibrary::decode(library.dump());
    ASSERT_TRUE(decoded);
    // Only the three sound rules survive decoding.
    std::vector<std::string> kept;
    for (const auto& d : decoded.value().definitions) kept.push_back(d.paths.front());
    EXPECT_EQ(kept, (std::vector<std::string>{"~/.cache/*", "~/Downloads/*.deb", "~/.mozilla/firefox/*/cookies.sqlite"}));

    // Scanned as decoded, and scanned as written (should a rule ever slip past decoding), the
    // items are the same few, each from its own kind of rule.
    const std::set<fs::path> allowed{h.home / ".cache/app", h.home / "Downloads/tool.deb",
                                     h.home / ".mozilla/firefox/p.default/cookies.sqlite"};
    for (const auto& definitions : {decoded.value().definitions, undecoded(library)}) {
        std::set<fs::path> found;
        for (const auto& item : offered(h, definitions)) {
            found.insert(item.url);
            // The origin decides which checks apply at clean time. A rule's item marked as chosen
            // would skip the confinement that the next test relies on.
            EXPECT_NE(item.origin, ItemOrigin::chosen) << item.url;
            if (item.url.filename() == "cookies.sqlite") {
                EXPECT_EQ(item.origin, ItemOrigin::privacyRule);
            }
        }
        EXPECT_EQ(found, allowed);
    }
    h.expectPreciousIntact();
}

// Items of rules that a stale or forged plan still names are refused at clean time for every
// intent: into the Trash, for good, and through the privileged daemon.
TEST(HostileRules, ACleanRefusesRuleItemsOutsideTheAllowedPlacesForEveryIntent) {
    HostileHome h;
    std::vector<fs::path> targets{h.home,
                                  h.home / ".local",
                                  h.home / ".ssh",
                                  h.home / "Documents",
                                  h.dir / "other/.cache",
                                  h.dir / "outside",
                                  h.home / ".mozilla/firefox/p.default"};
    // Seven folders and eleven precious files make 18 targets.
    for (const auto& p : h.precious) targets.push_back(h.dir / p);
    struct Case {
        const char* name;
        DeleteIntent intent;
        bool helper;
        ItemOrigin origin;
    };
    const Case cases[] = {
        {"trash", DeleteIntent::trash, false, ItemOrigin::cleanupRule},
        {"permanent", DeleteIntent::permanent, false, ItemOrigin::cleanupRule},
        {"privileged", DeleteIntent::permanent, true, ItemOrigin::cleanupRule},
        {"privacy, trash", DeleteIntent::trash, false, ItemOrigin::privacyRule},
        {"privacy, privileged", DeleteIntent::permanent, true, ItemOrigin::privacyRule},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CleaningPlan plan{{}, c.intent};
        std::size_t planned = 0;
        for (const auto& t : targets) {
            // A privacy rule may name the login database; nothing else it may name.
            if (c.origin == ItemOrigin::privacyRule && t.filename() == "logins.json") continue;
            // Counted per case: 18 items for the cleanup-rule cases, 17 for the privacy ones,
            // which leave out logins.json.
            ++planned;
            // Each item claims to be safe, so the refusal has to come from its path and origin and
            // not from its own label.
            CleanableItem item(Uuid::random(), t, "x", "", 1, SafetyLevel::safe, true, c.helper);
            item.origin = c.origin;
            plan.items.push_back(item);
        }
        const auto report = h.engine.execute(plan);
        EXPECT_EQ(report.removedCount, 0);
        // Every planned item must come back as a failure; one that was dropped silently would make
        // the count fall short.
        ASSERT_EQ(report.failures.size(), planned);
        for (const auto& f : report.failures) EXPECT_FALSE(f.reason.empty()) << f.url;
    }
    // Two of the cases mark their items for the daemon, so an empty list shows that the refusal
    // comes before any request is sent.
    EXPECT_TRUE(h.daemon->asked.empty());
    // Has to run before the hand-picked item below, which does move tax.txt away.
    h.expectPreciousIntact();
    std::error_code ec;
    // If nothing was ever trashed the folder may not exist; is_empty then sets ec and returns
    // false, and the second operand accepts that.
    EXPECT_TRUE(fs::is_empty(h.trash / "files", ec) || ec);

    // The same plan, picked by hand, meets only the safety engine: a content file may go to the
    // Trash, never for good.
    CleanableItem chosen(Uuid::random(), h.home / "Documents/tax.txt", "x", "", 1, SafetyLevel::safe, true);
    // The permanent attempt goes first, since it must leave the file in place for the Trash
    // attempt after it.
    EXPECT_EQ(h.engine.execute(CleaningPlan{{chosen}, DeleteIntent::permanent}).removedCount, 0);
    EXPECT_EQ(h.engine.execute(CleaningPlan{{chosen}, DeleteIntent::trash}).removedCount, 1);
}

} // namespace
} // namespace ovra
