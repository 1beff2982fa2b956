/*
 * Checks how the cleanup definitions are read from JSON and written back, and that the built-in
 * ones keep clear of protected places and of each other. The decoding tests start from a smallest
 * valid definition and change one thing at a time. The built-in tests expand each pattern for a
 * made-up home and compare it component by component, with the safety rules' lists in one test and
 * with the patterns of other definitions in the next. No files are touched; everything works on
 * text.
 */
#include "common/Paths.h"
#include "domain/DefinitionsLibrary.h"
#include "shared/OvraSafetyRules.h"

#include <fnmatch.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace ovra;
using nlohmann::json;

namespace {

// Holds just the five required keys, so a test can add, null or erase one key and know what caused
// the result. The inner braces around "~/a" make a JSON array with one entry.
json minimalDefinition() {
    return json{{"id", "d"}, {"category", "privacy"}, {"title", "t"}, {"description", "x"}, {"paths", {"~/a"}}};
}

Expected<DefinitionsLibrary> decodeWith(const json& definition) {
    // Goes through text rather than handing over the JSON object, so parsing is covered too. The
    // definition is wrapped in an array of one, and version 3 is what the caller expects back.
    return DefinitionsLibrary::decode(json{{"version", 3}, {"definitions", {definition}}}.dump());
}

} // namespace

TEST(DefinitionsLibrary, AbsentOrNullOptionalKeysTakeDefaults) {
    json withNulls = minimalDefinition();
    // An explicit null must behave like a missing key, and an unknown key must be ignored rather
    // than refused.
    for (const char* key : {"exclude", "safety", "requiresHelper", "systemImage"}) withNulls[key] = nullptr;
    json unknownKeys = minimalDefinition();
    unknownKeys["colour"] = "red";
    for (const json& definition : {minimalDefinition(), withNulls, unknownKeys}) {
        auto library = decodeWith(definition);
        ASSERT_TRUE(library) << definition.dump();
        ASSERT_EQ(library->definitions.size(), 1u);
        const auto& d = library->definitions[0];
        EXPECT_TRUE(d.exclude.empty());
        EXPECT_EQ(d.safety, SafetyLevel::safe);
        EXPECT_FALSE(d.requiresHelper);
        EXPECT_EQ(d.systemImage, "trash");
        EXPECT_EQ(library->version, 3);
        EXPECT_TRUE(library->threatSignatures.empty());
    }
}

// Each faulty definition follows a valid one, and decoding must still fail as a whole instead of
// returning the good half. Bad patterns are treated differently: they are dropped one by one, as a
// later test shows.
TEST(DefinitionsLibrary, AnyBadDefinitionFailsTheWholeLibrary) {
    std::vector<json> bad;
    for (const char* key : {"id", "category", "title", "description", "paths"}) {
        json missing = minimalDefinition();
        missing.erase(key);
        bad.push_back(missing);
        json null = minimalDefinition();
        null[key] = nullptr;
        bad.push_back(null);
    }
    // No conversions are made: "Safe" with a capital is not a safety level, 1 and "true" are not
    // booleans, and a single string does not stand in for a list. One wrong entry spoils an
    // otherwise good list.
    const std::pair<const char*, json> wrongTypes[] = {
        {"safety", "Safe"},
        {"safety", 1},
        {"requiresHelper", 1},
        {"requiresHelper", "true"},
        {"exclude", "~/a"},
        {"exclude", json::array({1})},
        {"systemImage", 5},
        {"paths", json::array({"~/a", 2})},
        {"id", 7},
    };
    for (const auto& [key, value] : wrongTypes) {
        json d = minimalDefinition();
        d[key] = value;
        bad.push_back(d);
    }
    for (const auto& definition : bad) {
        auto text = json{{"version", 1}, {"definitions", {minimalDefinition(), definition}}}.dump();
        EXPECT_FALSE(DefinitionsLibrary::decode(text)) << definition.dump();
    }
}

TEST(DefinitionsLibrary, LibraryKeys) {
    // Version and definitions are both required, and the version must be a whole number, not text
    // or 1.5. The signatures may be missing or null, but a list holding something other than text
    // fails.
    EXPECT_FALSE(DefinitionsLibrary::decode(R"({"definitions": []})"));
    EXPECT_FALSE(DefinitionsLibrary::decode(R"({"version": 1})"));
    EXPECT_FALSE(DefinitionsLibrary::decode(R"({"version": "1", "definitions": []})"));
    EXPECT_FALSE(DefinitionsLibrary::decode(R"({"version": 1.5, "definitions": []})"));
    EXPECT_FALSE(DefinitionsLibrary::decode(R"({"version": 1, "definitions": [], "threatSignatures": [1]})"));
    EXPECT_FALSE(DefinitionsLibrary::decode("[]"));
    EXPECT_FALSE(DefinitionsLibrary::decode("{"));
    auto ok = DefinitionsLibrary::decode(R"({"version": 2, "definitions": [], "threatSignatures": null, "x": 1})");
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->version, 2);
    auto sigs = DefinitionsLibrary::decode(R"({"version": 2, "definitions": [], "threatSignatures": ["evil"]})");
    ASSERT_TRUE(sigs);
    EXPECT_EQ(sigs->threatSignatures, std::vector<std::string>{"evil"});
}

TEST(DefinitionsLibrary, PatternsMustBeHomeRelativeAbsoluteOrAnXdgFolder) {
    json d = minimalDefinition();
    // Of these 13 patterns 5 remain, in their given order, and the definition survives the loss of
    // the others. An XDG name must match as a whole component: $XDG_CACHE_HOMEX is refused
    // although it begins with a known name.
    d["paths"] = {"~/x/*",
                  "/var/log/*.gz",
                  "x/y",
                  "~root/x",
                  "",
                  "./z",
                  "$XDG_DOWNLOAD_DIR/*.deb",
                  "$XDG_CACHE_HOME/x",
                  "$XDG_DATA_HOME/recently-used.xbel",
                  "$XDG_DOWNLOADS_DIR/x", // no such folder
                  "$XDG_CACHE_HOMEX/x",
                  "$HOME/x",
                  "$XDG_RUNTIME_DIR/x"};
    // Exclusions pass the same filter, so the bare "keep" is dropped.
    d["exclude"] = {"~/x/keep", "keep", "$XDG_CONFIG_HOME/keep"};
    auto library = decodeWith(d);
    ASSERT_TRUE(library);
    ASSERT_EQ(library->definitions.size(), 1u);
    EXPECT_EQ(library->definitions[0].paths,
              (std::vector<std::string>{"~/x/*", "/var/log/*.gz", "$XDG_DOWNLOAD_DIR/*.deb", "$XDG_CACHE_HOME/x",
                                        "$XDG_DATA_HOME/recently-used.xbel"}));
    EXPECT_EQ(library->definitions[0].exclude, (std::vector<std::string>{"~/x/keep", "$XDG_CONFIG_HOME/keep"}));
    // The anchor is returned with its dollar sign but without the slash; a pattern that starts
    // with "~" or "/" has none.
    EXPECT_EQ(definitionPatternAnchor("$XDG_PICTURES_DIR/a"), "$XDG_PICTURES_DIR");
    EXPECT_EQ(definitionPatternAnchor("~/a"), "");
}

// A pattern as it reads for a home of the given download folder name, the other XDG folders
// at their usual places.
std::filesystem::path expandAnchor(const std::string& pattern, const std::string& home,
                                   const std::string& downloads = "Downloads") {
    const std::pair<const char*, std::string> anchors[] = {{"$XDG_CACHE_HOME", home + "/.cache"},
                                                           {"$XDG_CONFIG_HOME", home + "/.config"},
                                                           {"$XDG_DATA_HOME", home + "/.local/share"},
                                                           {"$XDG_DOWNLOAD_DIR", home + "/" + downloads}};
    for (const auto& [anchor, folder] : anchors)
        if (definitionPatternAnchor(pattern) == anchor) return folder + pattern.substr(std::string_view(anchor).size());
    // An anchor that the decoder accepts but this table lacks ends up here and fails the test. A
    // built-in pattern using another XDG folder needs a line in the table first.
    EXPECT_TRUE(definitionPatternAnchor(pattern).empty()) << pattern;
    return expandTilde(pattern, home);
}

TEST(DefinitionsLibrary, EncodingWritesEveryFieldAndReadsBack) {
    CleanupDefinition d{"id",      "system-junk",      "标题", "说明",   {"~/a/*"},
                        {"~/a/b"}, SafetyLevel::risky, true,   "hammer", {{"mozilla", {"firefox", "firefox-esr"}}, {"*", {"x"}}}};
    DefinitionsLibrary library{7, {d}, {"sig"}};
    json j = library;
    // One key for each of the ten fields. A field added to CleanupDefinition changes this count,
    // and the round trip below shows whether it is read back.
    EXPECT_EQ(j["definitions"][0].size(), 10u);
    EXPECT_EQ(j["definitions"][0]["apps"]["mozilla"][1], "firefox-esr");
    EXPECT_EQ(j["definitions"][0]["safety"], "risky");
    EXPECT_EQ(DefinitionsLibrary::decode(j.dump()), library);
    // Values equal to the defaults are still written out, so the output does not depend on a
    // reader knowing them.
    json defaults = CleanupDefinition{"i", "c", "t", "d", {"/x"}, {}, SafetyLevel::safe, false, "trash"};
    EXPECT_EQ(defaults["exclude"], json::array());
    EXPECT_EQ(defaults["requiresHelper"], false);
}

// Locations that no definition may ever offer, nor anything enclosing them.
TEST(DefinitionsLibrary, BuiltInLibraryIsValidAndStaysOutOfProtectedPlaces) {
    // The embedded text is decoded on its own first, so a fault in it shows up here, and bundled
    // must then yield the same library.
    auto decoded = DefinitionsLibrary::decode(builtInDefinitionsJson());
    ASSERT_TRUE(decoded);
    const DefinitionsLibrary library = DefinitionsLibrary::bundled();
    EXPECT_EQ(library, *decoded);
    EXPECT_GE(library.version, 1);
    ASSERT_FALSE(library.definitions.empty());

    // A definition in a new category fails until the category is added here.
    const std::set<std::string> categories{"system-junk", "developer-junk", "ios", "privacy"};
    std::set<std::string> ids;
    for (const auto& d : library.definitions) {
        EXPECT_TRUE(ids.insert(d.id).second) << "duplicate id " << d.id;
        EXPECT_TRUE(categories.count(d.category)) << d.id;
        EXPECT_FALSE(d.paths.empty()) << d.id;
    }
    EXPECT_TRUE(ids.count("containers-caches"));

    const std::string home = "/home/u";
    const OvraSafetyRules rules(std::filesystem::path{home});
    // Protected places: the rules' own lists and what this desktop keeps besides them.
    std::vector<ComponentList> places;
    for (const char* extra : {"/tmp",
                              "/home/u/.config",
                              "/home/u/.local",
                              "/home/u/.local/share",
                              "/home/u/.local/share/Trash",
                              "/home/u/.local/share/keyrings",
                              "/home/u/.mozilla",
                              "/home/u/.mozilla/firefox",
                              "/home/u/Videos",
                              "/home/u/Templates",
                              "/home/u/Public",
                              "/home/u/.cache",
                              "/home/u/.var",
                              "/home/u/.var/app",
                              "/home/u/snap",
                              "/home/u/.cargo",
                              "/home/u/go",
                              "/home/u/.m2",
                              "/home/u/Library/Caches",
                              "/home/u/Library/Logs"})
        places.push_back(OvraSafetyRules::canonicalLower(pathComponents(extra)));
    for (const auto& list : {rules.extraDenyExact(), OvraSafetyRules::denyExactStatic()})
        places.insert(places.end(), list.begin(), list.end());
    for (const auto& list : {rules.extraDenySubtrees(), OvraSafetyRules::denySubtreesStatic()})
        places.insert(places.end(), list.begin(), list.end());

    for (const auto& d : library.definitions)
        for (const auto& pattern : d.paths)
            for (const char* downloads : {"Downloads", "下载"}) {
                // Run with two download folder names, since that folder may carry a localized name
                // while the pattern uses only its anchor.
                auto expanded = OvraSafetyRules::canonicalLower(pathComponents(expandAnchor(pattern, home, downloads)));
                // Nothing the pattern can match is a protected place or encloses one...
                for (const auto& place : places) {
                    // A pattern with more components than the place can only match something
                    // beneath it, which neither is the place nor encloses it. The sample check
                    // further down covers matches inside a denied subtree.
                    if (expanded.size() > place.size()) continue;
                    bool matches = true;
                    for (size_t i = 0; i < expanded.size() && matches; ++i)
                        matches = fnmatch(expanded[i].c_str(), place[i].c_str(), 0) == 0;
                    EXPECT_FALSE(matches) << d.id << ": " << pattern << " can reach a protected place";
                }
                // ...and a typical match passes the rules.
                ComponentList sample = pathComponents(expandAnchor(pattern, home, downloads));
                // The whole component is replaced, so "*.deb" becomes "sample1" as well; the
                // sample stands for the place of a match, not for its file type.
                for (auto& component : sample)
                    if (component.find('*') != std::string::npos) component = "sample1";
                EXPECT_FALSE(rules.denyReasonForResolvedComponents(sample)) << d.id << ": " << pattern;
            }
}

// A module lists every match of every definition, so two definitions of one module must not
// offer the same place twice (the bytes would count twice).
TEST(DefinitionsLibrary, BuiltInDefinitionsOfOneModuleDoNotOverlap) {
    const std::string home = "/home/u";
    // Privacy is one module and the remaining categories together form the other, so only
    // definitions on the same side are compared.
    auto moduleOf = [](const std::string& category) { return category == "privacy" ? 1 : 0; };
    const auto library = DefinitionsLibrary::bundled();
    for (const auto& a : library.definitions)
        for (const auto& b : library.definitions) {
            // The same definition is recognised by its address, so patterns within one definition
            // are not compared. Each pair comes up in both orders, which is why testing whether a
            // encloses b is enough.
            if (&a == &b || moduleOf(a.category) != moduleOf(b.category)) continue;
            for (const auto& pa : a.paths)
                for (const auto& pb : b.paths) {
                    // Does a match of pa enclose or equal a match of pb (taken literally)?
                    auto ca = pathComponents(expandAnchor(pa, home));
                    auto cb = pathComponents(expandAnchor(pb, home));
                    if (ca.size() > cb.size()) continue;
                    bool encloses = true;
                    for (size_t i = 0; i < ca.size() && encloses; ++i) encloses = fnmatch(ca[i].c_str(), cb[i].c_str(), 0) == 0;
                    if (!encloses) continue;
                    // An overlap is accepted when one of a's exclusions covers pb as a whole:
                    // excluding ~/.cache/app settles the pair above, while excluding just a folder
                    // beneath it would not.
                    bool excluded = false;
                    for (const auto& ex : a.exclude)
                        excluded = excluded || isSameOrInside(expandAnchor(pb, home), expandAnchor(ex, home));
                    EXPECT_TRUE(excluded) << a.id << " (" << pa << ") also offers " << b.id << " (" << pb << ")";
                }
        }
}
