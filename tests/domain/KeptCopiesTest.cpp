/*
 * Tests which copy of a duplicate group is kept, and how ticks may change around it. KeptCopies
 * remembers one item id per group id: assign chooses or renews it and may untick an item, and
 * select applies the group's box while sparing it. mayToggle and toggleValue are static and need
 * no remembered choice.
 */
#include "domain/KeptCopies.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace ovra;

namespace {

// Makes one item per tick, so {true, false} under "g" gives /c/g0 selected and /c/g1 not. The tick
// is passed explicitly because a safe item would otherwise select itself.
ScanResultGroup copies(const std::string& id, const std::vector<bool>& ticks) {
    ScanResultGroup g;
    g.id = id;
    for (std::size_t i = 0; i < ticks.size(); ++i)
        g.items.emplace_back(Uuid::random(), "/c/" + id + std::to_string(i), id, "", 1, SafetyLevel::safe, ticks[i]);
    return g;
}

std::vector<bool> ticks(const ScanResultGroup& g) {
    std::vector<bool> out;
    for (const auto& i : g.items) out.push_back(i.isSelected);
    return out;
}

} // namespace

TEST(KeptCopies, AGroupKeepsTheCopyTheScannerLeftElseItsFirst) {
    struct Case {
        const char* name;
        std::vector<bool> found;
        std::size_t kept;
        std::vector<bool> after;
    };
    const std::vector<Case> cases{
        {"the scanner left the second", {true, false, true}, 1, {true, false, true}},
        {"the first unselected of several", {true, false, false}, 1, {true, false, false}},
        {"everything selected", {true, true, true}, 0, {false, true, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KeptCopies kept;
        auto g = copies("g", c.found);
        // Takes the group by reference and may change it: with all three ticked no copy is left to
        // keep, so the first is unticked and remembered.
        kept.assign(g);
        EXPECT_EQ(kept.of("g"), g.items[c.kept].id);
        EXPECT_EQ(ticks(g), c.after);
    }
    KeptCopies none;
    // A group without items has nothing to keep, so no id is stored for it.
    auto empty = copies("e", {});
    none.assign(empty);
    EXPECT_FALSE(none.of("e"));
}

TEST(KeptCopies, TheKeptCopyStaysWhileListedAndMovesOnWhenItGoes) {
    KeptCopies kept;
    auto g = copies("g", {true, false, true});
    kept.assign(g);
    const Uuid first = g.items[1].id;
    // The user keeps another copy too: the kept one stays.
    g.items[0].isSelected = false;
    kept.assign(g);
    // Items 0 and 1 are now both unselected. Item 0 comes first, yet the remembered id wins over a
    // new choice.
    EXPECT_EQ(kept.of("g"), first);
    // The kept copy leaves the list (ignored): the next unselected copy is kept.
    g.items.erase(g.items.begin() + 1);
    kept.assign(g);
    EXPECT_EQ(kept.of("g"), g.items[0].id);
    kept.forget("g");
    EXPECT_FALSE(kept.of("g"));
    // Assigned again so that clear() has an entry to drop; forget() has just removed the only one.
    kept.assign(g);
    kept.clear();
    EXPECT_FALSE(kept.of("g"));
}

TEST(KeptCopies, TheGroupsBoxNeverSelectsTheKeptCopy) {
    KeptCopies kept;
    auto g = copies("g", {true, true, false, true});
    kept.assign(g);
    // The kept copy is item 2. Item 0 is unticked by hand to show that the box ticks it again but
    // passes over item 2.
    g.items[0].isSelected = false;
    kept.select(g, true);
    EXPECT_EQ(ticks(g), (std::vector<bool>{true, true, false, true}));
    kept.select(g, false);
    EXPECT_EQ(ticks(g), (std::vector<bool>{false, false, false, false}));
    // A group with no kept copy yet selects all.
    auto other = copies("o", {false, false});
    kept.select(other, true);
    EXPECT_EQ(ticks(other), (std::vector<bool>{true, true}));
}

TEST(KeptCopies, TheLastUnselectedCopyStaysSoAndTheBoxSelectsWhileTwoAreLeft) {
    struct Case {
        const char* name;
        std::vector<bool> ticks;
        std::vector<bool> mayToggle; // per item
        bool toggleValue;
    };
    const std::vector<Case> cases{
        {"one left unselected", {true, false, true}, {true, false, true}, false},
        {"two left unselected", {true, false, false}, {true, true, true}, true},
        {"none selected", {false, false}, {true, true}, true},
        {"a single copy", {false}, {false}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto g = copies("g", c.ticks);
        // Only the last unselected copy is locked. In {true, false, true} that is item 1, while
        // the ticked ones may still be unticked.
        for (std::size_t i = 0; i < g.items.size(); ++i) EXPECT_EQ(KeptCopies::mayToggle(g, g.items[i]), c.mayToggle[i]) << i;
        // The value the box would set: true needs at least two unselected copies, so that one
        // remains.
        EXPECT_EQ(KeptCopies::toggleValue(g), c.toggleValue);
    }
}
