/*
 * Drives the cover's time-keeping through a table of scripted steps, without a window or a real
 * clock. Each step hands in its own time, so the edges of the 250 ms bound are tested to the
 * millisecond and nothing sleeps. Expected results sit in the steps, and a mismatch names the case
 * and the step index.
 */
#include "platform/desktop/CoverStall.h"

#include <gtest/gtest.h>
#include <vector>

using namespace ovra;
using namespace std::chrono_literals;

TEST(CoverStall, TakesTheCoverDownOnceWhenTheGuiThreadWasLastHeardABoundAgo) {
    enum class Op { cover, uncover, heard, late };
    struct Step {
        Op op;
        // Offset from the start of the case, not from the step before.
        std::chrono::milliseconds at;
        bool result; // what heard() or late() says; ignored for cover and uncover
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
    };
    // In "each answer moves the bound", the answer at 200 ms moves the deadline from 250 to 450,
    // so 400 is on time; the answer at 400 moves it to 650, so 649 is still on time and 650 is
    // late.
    const Case cases[] = {
        {"nothing covered is never late", {{Op::late, 0ms, false}, {Op::late, 10s, false}}},
        {"just short of the bound", {{Op::cover, 0ms, false}, {Op::late, 249ms, false}}},
        {"at the bound", {{Op::cover, 0ms, false}, {Op::late, 250ms, true}}},
        {"once, not again until covered anew",
         {{Op::cover, 0ms, false}, {Op::late, 300ms, true}, {Op::late, 600ms, false}, {Op::late, 5s, false}}},
        {"each answer moves the bound",
         {{Op::cover, 0ms, false},
          {Op::heard, 200ms, false},
          {Op::late, 400ms, false},
          {Op::heard, 400ms, false},
          {Op::late, 649ms, false},
          {Op::late, 650ms, true}}},
        {"an answer after the take-down asks for the cover again, until it is up again",
         {{Op::cover, 0ms, false},
          {Op::late, 250ms, true},
          {Op::heard, 900ms, true},
          {Op::heard, 950ms, true},
          {Op::cover, 1000ms, false},
          {Op::heard, 1100ms, false},
          {Op::late, 1300ms, false},
          {Op::late, 1350ms, true}}},
        {"covered anew counts from then on",
         {{Op::cover, 0ms, false}, {Op::cover, 200ms, false}, {Op::late, 400ms, false}, {Op::late, 450ms, true}}},
        {"uncovered by the GUI thread is never late",
         {{Op::cover, 0ms, false}, {Op::uncover, 100ms, false}, {Op::late, 1s, false}, {Op::heard, 2s, false}}},
        {"an answer while nothing is covered asks for nothing and keeps nothing",
         {{Op::heard, 0ms, false}, {Op::cover, 1s, false}, {Op::late, 1200ms, false}, {Op::late, 1250ms, true}}},
    };
    const CoverStall::Clock::time_point start{};
    for (const auto& c : cases) {
        // A new object for each case, so no cover or deadline carries over from the one before.
        CoverStall stall(250ms);
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const Step& s = c.steps[i];
            switch (s.op) {
            case Op::cover: stall.covered(start + s.at); break;
            case Op::uncover: stall.uncovered(); break;
            case Op::heard: EXPECT_EQ(stall.heard(start + s.at), s.result) << c.what << ", step " << i; break;
            case Op::late: EXPECT_EQ(stall.late(start + s.at), s.result) << c.what << ", step " << i; break;
            }
        }
    }
}
