/*
 * Checks that a stored number of seconds since 2001 becomes a date only within a fixed range, and
 * that an accepted one converts back to the same number.
 */
#include "common/StoredDate.h"

#include <gtest/gtest.h>
#include <limits>

namespace ovra {
namespace {

TEST(StoredDate, NumbersOutsideTheClocksRangeAreNoDate) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    // The lower limit is inclusive: -978307200 is the Unix epoch, and one second earlier is
    // refused.
    const struct {
        double stored;
        bool date;
    } cases[] = {
        {0, true},      {-978307200, true}, {7.9e9, true}, {-978307201, false}, {8.1e9, false},
        {1e300, false}, {-1e300, false},    {inf, false},  {-inf, false},       {std::nan(""), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        const auto date = storedReferenceDate(c.stored);
        EXPECT_EQ(date.has_value(), c.date);
        if (date) {
            EXPECT_DOUBLE_EQ(toReferenceSeconds(*date), c.stored);
        }
    }
}

} // namespace
} // namespace ovra
