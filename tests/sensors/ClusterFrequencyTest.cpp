/*
 * Checks the mean frequency of a cluster, weighted by the time spent in each state, and the
 * copying of thermal sensors into a caller's fixed array. Both run on made-up readings, so no
 * hardware is needed.
 */
#include "sensors/ClusterFrequency.h"
#include "sensors/ThermalSensors.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace ovra::sensors;

TEST(ClusterFrequency, WeightsStatesByResidency) {
    const std::vector<double> table{600, 1200, 2400};
    ResidencyAccumulator r;
    r.add(std::vector<std::int64_t>{1000, 10, 30});      // state 0 (idle) takes no part
    // The sums for states 1 to 4 are 20, 60, 20 and 20, so the mean is 180000 / 120 = 1500.
    r.add(std::vector<std::int64_t>{0, 10, 30, 20, 20}); // two cores add into one cluster
    // states 1..4 at 600, 1200, 2400, 2400 (past the table: its last entry)
    const double expected = (600 * 20 + 1200 * 60 + 2400 * 20 + 2400 * 20) / 120.0;
    EXPECT_DOUBLE_EQ(clusterFrequency(table, r), expected);

    ResidencyAccumulator single;
    single.add(std::vector<std::int64_t>{500});
    EXPECT_EQ(clusterFrequency(table, single), 0.0); // one state only
    EXPECT_EQ(clusterFrequency({}, r), 0.0);         // no table
    ResidencyAccumulator idle;
    // With time in state 0 only, the total weight is zero and the result is 0.0, not NaN.
    idle.add(std::vector<std::int64_t>{5, 0, 0});
    EXPECT_EQ(clusterFrequency(table, idle), 0.0);

    ResidencyAccumulator many;
    many.add(std::vector<std::int64_t>(40, 1));
    EXPECT_EQ(many.count, kMaxStates);
}

TEST(ThermalSensors, FiltersNamesAndCaps) {
    // Exactly 200 is kept and 200.01 is not; zero, missing and NaN readings are dropped too, which
    // leaves three.
    const std::vector<RawThermalSensor> raw{
        {"CPU die", 200.0},           {"dropped", 0.0}, {"hot", 200.01}, {std::nullopt, 40.0}, {std::string(120, 'x'), 30.0},
        {"no reading", std::nullopt}, {"nan", NAN},
    };
    OvraTempSensor out[8];
    ASSERT_EQ(copyThermalSensors(raw, out, 8), 3);
    EXPECT_STREQ(out[0].name, "CPU die");
    EXPECT_EQ(out[0].celsius, 200.0);
    EXPECT_STREQ(out[1].name, "Sensor 3"); // its position among all sensors, not among kept ones
    // The 120-character name is cut, and its NUL terminator is kept.
    EXPECT_EQ(std::string(out[2].name).size(), 95u);
    EXPECT_EQ(copyThermalSensors(raw, out, 1), 1);
    EXPECT_EQ(copyThermalSensors(raw, nullptr, 8), 0);
    EXPECT_EQ(copyThermalSensors(raw, out, 0), 0);
}
