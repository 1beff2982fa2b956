/*
 * Checks when AlertEvaluator fires and what text it sends, with no real clock or sensors. A test
 * sets readings in a Harness and ticks it with rules and a time in seconds; the evaluator asks for
 * readings through one callback and reports firings through another, and both are logged for the
 * assertions. Breach starts and last firings live on in the evaluator between ticks, so the
 * sequence of ticks matters and a separate scenario takes a fresh Harness.
 */
#include "SourceLanguage.h"
#include "infrastructure/monitoring/AlertEvaluator.h"

#include <cmath>
#include <gtest/gtest.h>
#include <map>

using namespace ovra;

namespace {

struct Fired {
    std::string title, body, identifier;
    double at;
};

// Drives an evaluator with a fake clock (seconds) and settable metric values.
struct Harness {
    std::vector<Fired> fired;
    std::map<AlertMetric, std::optional<double>> values;
    // Logs each metric asked for, in order, so a test can tell a rule that was not read from one
    // that was read and stayed silent.
    std::vector<AlertMetric> reads;
    double now = 0;
    // The callback captures this, so it writes to the Harness it was built in; a copy would not
    // redirect it.
    AlertEvaluator evaluator{[this](const std::string& t, const std::string& b, const std::string& i) {
        fired.push_back({t, b, i, now});
    }};

    // now is set before evaluate because the firing callback stamps it into Fired.
    void tick(const std::vector<AlertRule>& rules, double at) {
        now = at;
        const auto tp = AlertEvaluator::TimePoint(
            std::chrono::duration_cast<AlertEvaluator::TimePoint::duration>(std::chrono::duration<double>(at)));
        evaluator.evaluate(rules, tp, [this](AlertMetric m) {
            reads.push_back(m);
            return values[m];
        });
    }
    std::vector<double> firingTimes() const {
        std::vector<double> out;
        for (const auto& f : fired) out.push_back(f.at);
        return out;
    }
};

// The id is the same on every call, so a rule rebuilt for each tick continues the state of the
// earlier one.
AlertRule cpuRule(std::int64_t duration, bool enabled = true) {
    return {"42", AlertMetric::cpu, AlertComparison::above, 0.9, duration, enabled};
}

} // namespace

TEST(AlertEvaluator, FiresOnceTheBreachHasLastedItsDuration) {
    Harness h;
    h.values[AlertMetric::cpu] = 0.95;
    // The breach starts at 100, so 120 is the first tick at which it is 20 s old. The ticks up to
    // 130 fall in the cooldown.
    for (double t = 100; t <= 130; t += 2) h.tick({cpuRule(20)}, t);
    EXPECT_EQ(h.firingTimes(), std::vector<double>{120});

    Harness zero;
    zero.values[AlertMetric::cpu] = 0.95;
    zero.tick({cpuRule(0)}, 5);
    EXPECT_EQ(zero.firingTimes(), std::vector<double>{5});
}

TEST(AlertEvaluator, AValueEqualToTheThresholdBreachesBothWays) {
    Harness h;
    h.values[AlertMetric::cpu] = 0.9;
    h.values[AlertMetric::battery] = 0.2;
    const std::vector<AlertRule> rules = {cpuRule(0), {"B", AlertMetric::battery, AlertComparison::below, 0.2, 0, true}};
    h.tick(rules, 0);
    ASSERT_EQ(h.fired.size(), 2u);
    EXPECT_EQ(h.fired[1].identifier, "ovra.alert.B");

    // Neither NaN nor a missing reading is a breach, even with a duration of 0.
    Harness none;
    none.values[AlertMetric::cpu] = std::nan("");
    none.tick({cpuRule(0)}, 0);
    none.values[AlertMetric::cpu] = std::nullopt;
    none.tick({cpuRule(0)}, 1);
    EXPECT_TRUE(none.fired.empty());
}

TEST(AlertEvaluator, ALastingBreachRepeatsEveryCooldown) {
    Harness h;
    h.values[AlertMetric::cpu] = 0.99;
    for (double t = 0; t <= 1240; t += 2) h.tick({cpuRule(20)}, t);
    // The cooldown is 300 s. The second firing at 320, not 340, shows that the 20 s duration is
    // not waited for again.
    EXPECT_EQ(h.firingTimes(), (std::vector<double>{20, 320, 620, 920, 1220}));
}

TEST(AlertEvaluator, ANewBreachWaitsForTheCooldownOfTheLastFiring) {
    Harness h;
    h.values[AlertMetric::cpu] = 0.95;
    h.tick({cpuRule(0)}, 0); // fires
    h.values[AlertMetric::cpu] = 0.5;
    h.tick({cpuRule(0)}, 100); // recovered
    h.values[AlertMetric::cpu] = 0.95;
    for (double t = 150; t <= 310; t += 2) h.tick({cpuRule(0)}, t);
    // The new breach is seen at 150, but the 300 s count from the firing at 0, not from the
    // recovery.
    EXPECT_EQ(h.firingTimes(), (std::vector<double>{0, 300}));
}

TEST(AlertEvaluator, DisabledRulesAreNotReadAndForgetTheirBreach) {
    Harness h;
    h.values[AlertMetric::cpu] = 0.95;
    h.tick({cpuRule(20)}, 0); // breach starts
    h.tick({cpuRule(20, false)}, 10);
    EXPECT_EQ(h.reads.size(), 1u); // not read while disabled
    // Switched on again while still breaching: the breach counts from now, not from 0.
    h.tick({cpuRule(20)}, 22);
    // Counted from 0 the breach would be 22 s old here and would fire.
    EXPECT_TRUE(h.fired.empty());
    h.tick({cpuRule(20)}, 42);
    EXPECT_EQ(h.firingTimes(), std::vector<double>{42});

    // The last firing is kept across a disable: the cooldown still holds.
    h.tick({cpuRule(0, false)}, 50);
    h.tick({cpuRule(0)}, 60);
    // 60 is only 18 s after the firing at 42.
    EXPECT_EQ(h.fired.size(), 1u);
}

TEST(AlertEvaluator, RulesWithOneIdentifierShareTheirState) {
    Harness h;
    h.values[AlertMetric::cpu] = 0.95;
    h.values[AlertMetric::memory] = 0.95;
    const AlertRule a = cpuRule(0);
    AlertRule b = a;
    b.metric = AlertMetric::memory;
    h.tick({a, b}, 0);
    EXPECT_EQ(h.fired.size(), 1u); // the second is within the first one's cooldown
    EXPECT_EQ(h.reads, (std::vector<AlertMetric>{AlertMetric::cpu, AlertMetric::memory}));
}

TEST(AlertEvaluator, NotificationTexts) {
    test::SourceLanguage zh;
    Harness h;
    h.values[AlertMetric::cpu] = 0.934;
    h.values[AlertMetric::cpuTemp] = 96.6;
    h.values[AlertMetric::battery] = 0.29;
    h.tick({cpuRule(0),
            {"T", AlertMetric::cpuTemp, AlertComparison::above, 95.0, 0, true},
            {"B", AlertMetric::battery, AlertComparison::below, 0.3, 0, true}},
           0);
    ASSERT_EQ(h.fired.size(), 3u);
    EXPECT_EQ(h.fired[0].title, "Ovra 监控告警");
    EXPECT_EQ(h.fired[0].identifier, "ovra.alert.42");
    EXPECT_EQ(h.fired[0].body, "处理器占用 93%（阈值 ＞ 90%）");
    EXPECT_EQ(h.fired[1].body, "处理器温度 97°C（阈值 ＞ 95°C）");
    // 0.29 times 100 is just under 29 in binary, so cutting off the fraction would print 28%.
    EXPECT_EQ(h.fired[2].body, "电池电量 29%（阈值 ＜ 30%）");

    // Values no integer can hold do not stop the evaluator.
    Harness huge;
    huge.values[AlertMetric::cpu] = 1e300;
    huge.tick({cpuRule(0)}, 0);
    ASSERT_EQ(huge.fired.size(), 1u);
    EXPECT_FALSE(huge.fired[0].body.empty());
}
