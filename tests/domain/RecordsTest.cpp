/*
 * Checks the records that scanning, cleaning and undoing pass around: default selection, sums,
 * equality, exact raw texts, volume figures and tree nodes. Expected values are written out by
 * hand, so a changed rule or wording shows up as a failure here. The cases lean on the edges, such
 * as empty results, negative differences and very large sizes.
 */
#include "domain/CleaningPlan.h"
#include "domain/DiskNode.h"
#include "domain/ModuleCategory.h"
#include "domain/ModuleID.h"
#include "domain/SafetyVerdict.h"
#include "domain/ScanResult.h"
#include "domain/UndoResult.h"
#include "domain/VolumeCapacity.h"

#include <gtest/gtest.h>

using namespace ovra;

namespace {

// Leaving `selected` empty lets the constructor decide the tick from safety and helper; giving it
// overrides both.
CleanableItem item(std::int64_t size, SafetyLevel safety, std::optional<bool> selected = std::nullopt, bool helper = false,
                   std::string detail = "d") {
    return CleanableItem(Uuid::random(), "/tmp/x", "x", std::move(detail), size, safety, selected, helper);
}

} // namespace

TEST(CleanableItem, EmptyDetailBecomesPathOtherDetailsStay) {
    EXPECT_EQ(CleanableItem(Uuid::random(), "/a/b c", "b c", "", 1, SafetyLevel::safe).detail, "/a/b c");
    // Two blanks are not an empty detail, so they are not replaced by the path.
    EXPECT_EQ(item(1, SafetyLevel::safe, {}, false, "  ").detail, "  ");
}

// A given choice always wins. Without one, an item is ticked only if it is safe and needs no
// helper: safe with the helper flag starts unticked, while risky with the flag and a given true is
// ticked.
TEST(CleanableItem, SelectionRule) {
    struct Case {
        SafetyLevel safety;
        std::optional<bool> given;
        bool helper;
        bool expected;
    };
    const Case cases[] = {
        {SafetyLevel::safe, std::nullopt, false, true},
        {SafetyLevel::safe, std::nullopt, true, false},
        {SafetyLevel::caution, std::nullopt, false, false},
        {SafetyLevel::risky, std::nullopt, false, false},
        {SafetyLevel::risky, true, true, true},
        {SafetyLevel::safe, false, false, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(item(1, c.safety, c.given, c.helper).isSelected, c.expected) << rawValue(c.safety) << " helper=" << c.helper;
}

TEST(CleanableItem, EqualityCoversSelection) {
    auto a = item(5, SafetyLevel::safe);
    auto b = a;
    EXPECT_EQ(a, b);
    // Equal items must hash alike, or hashed containers would miss them. Nothing is asked of the
    // hashes of unequal items.
    EXPECT_EQ(std::hash<CleanableItem>{}(a), std::hash<CleanableItem>{}(b));
    b.isSelected = false;
    EXPECT_NE(a, b);
}

TEST(ScanResult, TotalsCountEverythingSelectedOnlySelected) {
    ScanResult empty{ModuleID::systemJunk, {}};
    EXPECT_EQ(empty.totalReclaimable(), 0);
    EXPECT_EQ(empty.selectedReclaimable(), 0);
    EXPECT_EQ(empty.itemCount(), 0);

    // All sizes give 10 + 20 + 5 = 35. Selected are the safe 10 by default and the risky 5 by
    // explicit choice, so 15; the caution item stays out.
    ScanResultGroup g1{"g1",
                       "t",
                       "d",
                       "trash",
                       SafetyLevel::safe,
                       {item(10, SafetyLevel::safe), item(20, SafetyLevel::caution), item(5, SafetyLevel::risky, true)}};
    ScanResultGroup g2{"g2", "t", "d", "trash", SafetyLevel::safe, {}};
    EXPECT_EQ(g1.totalSize(), 35);
    EXPECT_EQ(g1.selectedSize(), 15);
    ScanResult r{ModuleID::systemJunk, {g1, g2}};
    EXPECT_EQ(r.totalReclaimable(), 35);
    EXPECT_EQ(r.selectedReclaimable(), 15);
    EXPECT_EQ(r.itemCount(), 3);

    // A plan sums each item it was given, ticked or not: the unticked 20 is in the 35. Whoever
    // builds a plan must pick the items first.
    CleaningPlan plan{g1.items, DeleteIntent::permanent};
    EXPECT_EQ(plan.totalSize(), 35);

    // A set of duplicates keeps one copy: what it can free leaves that copy out, and a group
    // whose items are fewer than its kept bytes frees nothing rather than a negative amount.
    ScanResultGroup dupes{"d",
                          "t",
                          "d",
                          "doc.on.doc",
                          SafetyLevel::caution,
                          {item(10, SafetyLevel::caution), item(10, SafetyLevel::caution), item(10, SafetyLevel::caution)}};
    dupes.keptSize = 10;
    EXPECT_EQ(dupes.totalSize(), 30);
    // Three copies of 10 make 30, less the kept 10 leaves 20. The result below adds the 35 of g1,
    // which keeps nothing, to reach 55.
    EXPECT_EQ(dupes.reclaimableSize(), 20);
    EXPECT_EQ((ScanResult{ModuleID::duplicates, {g1, dupes}}.totalReclaimable()), 55);
    // With no items left the difference would be 0 - 10, which must be held at 0.
    dupes.items.resize(0);
    EXPECT_EQ(dupes.reclaimableSize(), 0);
    EXPECT_EQ(g1.reclaimableSize(), g1.totalSize()); // nothing kept by design
}

TEST(Records, UndoDerivedValues) {
    // An undo with nothing to do counts as a success, since only failed or gone items spoil it.
    EXPECT_TRUE(UndoResult{}.allSucceeded());
    // An item back at its place before the undo counts as back; one that could not be put back
    // or is gone from the Trash does not.
    EXPECT_TRUE((UndoResult{.restored = 1, .alreadyBack = {RestorableItem{"/a", "/b"}}}).allSucceeded());
    EXPECT_FALSE((UndoResult{.failed = {RestorableItem{"/a", "/b"}}}).allSucceeded());
    EXPECT_FALSE((UndoResult{.gone = {RestorableItem{"/a", "/b"}}}).allSucceeded());
    // Two put back now and one that was already there make 3.
    EXPECT_EQ((UndoResult{.restored = 2, .alreadyBack = {RestorableItem{"/a", "/b"}}}).backCount(), 3);
}

// A volume's figures as df prints them: used is total minus free, the share is used over used
// plus available, rounded up to a whole percent; root's reserve counts neither way.
TEST(Records, VolumeFiguresReadAsDfReadsThem) {
    // The figures of a volume are total, free and available to users, in that order. 100, 45 and
    // 40 GB give 55 GB used and 55 / 95 = 57.9 %, shown as 58.
    constexpr std::int64_t GB = 1'000'000'000, MB = 1'000'000;
    const struct Case {
        const char* what;
        VolumeCapacity volume;
        std::int64_t used;
        double fraction;
        int percent;
    } cases[] = {
        // 270.55 GB with 167.8 GB held back for root and 65 GB left to users: 37.75 GB used.
        {"a big root reserve", {270'550 * MB, 232'800 * MB, 65 * GB}, 37'750 * MB, 37.75 / 102.75, 37},
        {"the usual 5 % reserve", {100 * GB, 45 * GB, 40 * GB}, 55 * GB, 55.0 / 95.0, 58},
        {"no reserve", {400, 300, 300}, 100, 0.25, 25},
        {"a whole share stays whole", {200, 100, 100}, 100, 0.5, 50},
        {"one used block shows 1 %", {1000 * GB, 1000 * GB - 1, 1000 * GB - 1}, 1, 1.0 / (1000.0 * 1e9), 1},
        {"full to users, the reserve left", {100, 5, 0}, 95, 1.0, 100},
        {"more free than total", {100, 150, 150}, 0, 0.0, 0},
        {"unread", {}, 0, 0.0, 0},
        {"huge figures do not overflow", {INT64_MAX, 0, 0}, INT64_MAX, 1.0, 100},
    };
    for (const auto& c : cases) {
        // Used is held at 0 when free exceeds total, as with 100 and 150.
        EXPECT_EQ(c.volume.used(), c.used) << c.what;
        // An unread volume has 0 used and 0 available; its share must be 0 and not the result of
        // dividing by zero.
        EXPECT_DOUBLE_EQ(c.volume.usedFraction(), c.fraction) << c.what;
        // One byte used of 1000 GB still shows 1 %. With INT64_MAX used, multiplying by 100 in
        // 64-bit integers would overflow.
        EXPECT_EQ(c.volume.usedPercent(), c.percent) << c.what;
    }
}

TEST(Enumerations, RawValuesAreExact) {
    // Differs from the known id only by a blank in place of other text, so ids must compare
    // exactly.
    ModuleID unknown("smart scan");
    for (const auto* known :
         {&ModuleID::smartScan, &ModuleID::systemJunk, &ModuleID::largeFiles, &ModuleID::trash, &ModuleID::spaceMap,
          &ModuleID::duplicates, &ModuleID::uninstaller, &ModuleID::privacy, &ModuleID::optimization, &ModuleID::maintenance,
          &ModuleID::malware, &ModuleID::monitor, &ModuleID::hardware, &ModuleID::similarImages, &ModuleID::appUpdater,
          &ModuleID::shredder, &ModuleID::diskSpeed, &ModuleID::deepScan, &ModuleID::settings})
        EXPECT_NE(unknown, *known);
    EXPECT_EQ(ModuleID("similar-images"), ModuleID::similarImages);

    // Lookup by raw value is case-sensitive and gives an empty result for unknown text, with no
    // fallback to a default level.
    EXPECT_FALSE(safetyLevelFromRawValue("Safe"));
    EXPECT_EQ(safetyLevelFromRawValue("caution"), SafetyLevel::caution);
    EXPECT_FALSE(moduleCategoryFromRawValue("CLEANUP"));
    EXPECT_EQ(moduleCategoryFromRawValue("filesSpace"), ModuleCategory::filesSpace);
    EXPECT_EQ(title(ModuleCategory::performance), "性能与安全");
    EXPECT_EQ(label(SafetyLevel::risky), "高风险");
    EXPECT_TRUE(defaultSelected(SafetyLevel::safe));
    EXPECT_FALSE(defaultSelected(SafetyLevel::caution));
    EXPECT_EQ(riskNumber(SafetyLevel::risky), 2);
}

TEST(SafetyVerdict, AllowanceAndDenials) {
    EXPECT_TRUE(SafetyVerdict::allow().isAllowed());
    EXPECT_FALSE(SafetyVerdict::deny("").isAllowed());
    EXPECT_EQ(SafetyVerdict::deny("a"), SafetyVerdict::deny("a"));
    // The reason is part of equality, so two denials with different reasons are different
    // verdicts.
    EXPECT_NE(SafetyVerdict::deny("a"), SafetyVerdict::deny("b"));
    EXPECT_NE(SafetyVerdict::deny(""), SafetyVerdict::allow());
    EXPECT_EQ(SafetyVerdict::allow(), SafetyVerdict::allow());
}

TEST(DiskNode, IdentityAndSharedChanges) {
    auto a = DiskNode::make("/x", "x", true, 0);
    auto b = DiskNode::make("/x", "x", true, 0);
    // The same path twice still makes two nodes with their own ids, so a node cannot be recognised
    // by its path alone.
    EXPECT_NE(a->id, b->id);
    // The parent takes the pointer to `a`, not a copy. That is why the size and children set on
    // `a` afterwards are seen through the parent.
    auto parent = DiskNode::make("/", "/", true, 0, {a});
    a->size = 42;
    a->children = {DiskNode::make("/x/f", "f", false, 42)};
    EXPECT_EQ(parent->children.front()->size, 42);
    EXPECT_EQ(parent->children.front()->children.size(), 1u);
    EXPECT_TRUE(parent->children.front()->children.front()->children.empty());
}
