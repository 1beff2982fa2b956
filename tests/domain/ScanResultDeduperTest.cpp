/*
 * Checks which of several overlapping items survive ScanResultDeduper::deduplicate when modules
 * report the same or nested locations. The tests build results from small item and group helpers
 * and compare the flattened output, so surviving items, their owners and their order are checked
 * at once. Most paths are made up; only the symlink test needs real files, because links can be
 * resolved only on disk.
 */
#include "domain/ScanResultDeduper.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>

using namespace ovra;

namespace {

// Path and safety level are what the tests vary; size is fixed at 1.
CleanableItem at(const std::filesystem::path& path, SafetyLevel safety = SafetyLevel::safe) {
    return CleanableItem(Uuid::random(), path, path.filename().string(), "", 1, safety);
}

ScanResultGroup group(std::string id, std::vector<CleanableItem> items) {
    return ScanResultGroup{std::move(id), "t", "d", "trash", SafetyLevel::safe, std::move(items)};
}

// Flattens to "module:group:path" in output order. Groups and results without items leave no trace
// here, so a test on their removal has to look at the results themselves.
std::vector<std::string> paths(const std::vector<ScanResult>& results) {
    std::vector<std::string> out;
    for (const auto& r : results)
        for (const auto& g : r.groups)
            for (const auto& i : g.items) out.push_back(r.moduleID.rawValue + ":" + g.id + ":" + i.url.string());
    return out;
}

} // namespace

TEST(ScanResultDeduper, EmptyInEmptyOut) { EXPECT_TRUE(ScanResultDeduper::deduplicate({}).empty()); }

// x.log is safe in the first result and caution in the second, so the later, riskier one stays.
// y.log is safe in both places, so the first stays and the third result has nothing left.
TEST(ScanResultDeduper, EqualLocationsKeepTheRiskierThenTheFirst) {
    std::vector<ScanResult> in{
        {ModuleID::systemJunk, {group("a", {at("/u/c/x.log"), at("/u/c/y.log")})}},
        {ModuleID::privacy, {group("b", {at("/u/c/x.log", SafetyLevel::caution)})}},
        {ModuleID::deepScan, {group("c", {at("/u/c/y.log")}), group("empty", {})}},
    };
    EXPECT_EQ(paths(ScanResultDeduper::deduplicate(in)),
              (std::vector<std::string>{"system-junk:a:/u/c/y.log", "privacy:b:/u/c/x.log"}));
}

// The folder com.app gives way to data.bin inside it. /u/D/app and /u/D/app2 share leading
// characters but neither contains the other, so comparing plain string prefixes would wrongly drop
// one.
TEST(ScanResultDeduper, DeepestWinsAndSiblingsWithSharedPrefixesStay) {
    std::vector<ScanResult> in{
        {ModuleID::systemJunk, {group("dir", {at("/u/C/com.app"), at("/u/D/app")}), group("k", {at("/u/D/app2")})}},
        {ModuleID::deepScan, {group("file", {at("/u/C/com.app/data.bin")})}},
    };
    EXPECT_EQ(paths(ScanResultDeduper::deduplicate(in)),
              (std::vector<std::string>{"system-junk:dir:/u/D/app", "system-junk:k:/u/D/app2",
                                        "deep-scan:file:/u/C/com.app/data.bin"}));
}

TEST(ScanResultDeduper, LinkedParentsAreTheSameLocationButALinkItemIsItsOwn) {
    test::TempDir dir;
    dir.write("real/x.log", "1");
    std::filesystem::create_directory_symlink(dir / "real", dir / "alias");
    std::vector<ScanResult> in{
        {ModuleID::systemJunk, {group("a", {at(dir / "alias/x.log")})}},
        {ModuleID::privacy, {group("b", {at(dir / "real/x.log", SafetyLevel::risky)})}},
    };
    auto out = ScanResultDeduper::deduplicate(in);
    // The first result lost its only item and is gone altogether, not kept as an empty shell.
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].moduleID, ModuleID::privacy);

    // The link itself names another location than its target's contents.
    std::vector<ScanResult> linkAndInside{
        {ModuleID::systemJunk, {group("a", {at(dir / "alias")})}},
        {ModuleID::privacy, {group("b", {at(dir / "real/x.log")})}},
    };
    // Only the parent of a path is resolved. Were alias itself followed to real, it would contain
    // real/x.log and lose to it as the shallower item.
    EXPECT_EQ(paths(ScanResultDeduper::deduplicate(linkAndInside)).size(), 2u);
}
