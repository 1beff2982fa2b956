/*
 * Checks alert rules from their texts to their storage, and the readings they are compared with. A
 * rule turns into JSON and back, and AlertRuleStore keeps a list of them under one key of a
 * settings file, dropping records it cannot use and falling back to the defaults when none is
 * left. alertValue takes a reading out of a SystemSnapshot in the unit the thresholds use: a
 * fraction for the percentage metrics, degrees for the temperature.
 */
#include "infrastructure/monitoring/AlertRule.h"
#include "infrastructure/monitoring/AlertRuleStore.h"
#include "infrastructure/monitoring/AlertValues.h"
#include "platform/settings/Defaults.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>
#include <limits>
#include <nlohmann/json.hpp>

using namespace ovra;

TEST(AlertRule, MetricsAndComparisons) {
    // Both arrays follow the order of allAlertMetrics and are indexed by it, so a new metric needs
    // an entry at the same place in each. Index 5 is cpuTemp, the one metric not shown in percent.
    const char* raws[] = {"cpu", "memory", "disk", "gpu", "battery", "cpuTemp"};
    const char* titles[] = {"处理器占用", "内存占用", "磁盘占用", "GPU 占用", "电池电量", "处理器温度"};
    for (size_t i = 0; i < allAlertMetrics.size(); ++i) {
        EXPECT_EQ(rawValue(allAlertMetrics[i]), raws[i]);
        EXPECT_EQ(alertMetricFromRawValue(raws[i]), allAlertMetrics[i]);
        EXPECT_EQ(title(allAlertMetrics[i]), titles[i]);
        EXPECT_EQ(unit(allAlertMetrics[i]), i == 5 ? "°C" : "%");
    }
    // The lookup is exact: an unknown word or a different case gives an empty result, not a
    // nearest match.
    EXPECT_FALSE(alertMetricFromRawValue("temp"));
    EXPECT_FALSE(alertMetricFromRawValue("CPU"));
    EXPECT_EQ(symbol(AlertComparison::above), "＞");
    EXPECT_EQ(symbol(AlertComparison::below), "＜");
    EXPECT_EQ(alertComparisonFromRawValue("below"), AlertComparison::below);
    EXPECT_FALSE(alertComparisonFromRawValue("Above"));
}

TEST(AlertRule, ThresholdTextsRoundToTheNearestUnit) {
    // Percentage thresholds are scaled by 100 before rounding, so 0.576 gives 57.6 and then 58,
    // while degrees are rounded as they are. The slightly negative case, -0.1 after scaling, must
    // come out as "0" without a minus sign.
    struct Case {
        AlertMetric metric;
        AlertComparison comparison;
        double threshold;
        const char* text;
    } const cases[] = {
        {AlertMetric::cpu, AlertComparison::above, 0.9, "＞ 90%"},
        {AlertMetric::disk, AlertComparison::above, 0.92, "＞ 92%"},
        {AlertMetric::battery, AlertComparison::below, 0.2, "＜ 20%"},
        {AlertMetric::memory, AlertComparison::above, 0.29, "＞ 29%"}, // 28.999… in binary
        {AlertMetric::gpu, AlertComparison::above, 0.576, "＞ 58%"},
        {AlertMetric::cpu, AlertComparison::below, -0.001, "＜ 0%"},
        {AlertMetric::cpuTemp, AlertComparison::above, 95.0, "＞ 95°C"},
        {AlertMetric::cpuTemp, AlertComparison::above, 94.6, "＞ 95°C"},
    };
    for (const auto& c : cases) {
        const AlertRule rule{"x", c.metric, c.comparison, c.threshold, 0, true};
        EXPECT_EQ(rule.thresholdText(), c.text) << c.threshold;
    }
    // Values no integer can hold still give a text.
    const AlertRule huge{"x", AlertMetric::cpu, AlertComparison::above, 1e300, 0, true};
    EXPECT_FALSE(huge.thresholdText().empty());
    const AlertRule nan{"x", AlertMetric::cpu, AlertComparison::above, std::numeric_limits<double>::quiet_NaN(), 0, true};
    EXPECT_FALSE(nan.thresholdText().empty());
}

TEST(AlertRule, DefaultsAreFiveDisabledRulesBuiltOnce) {
    const auto& rules = AlertRule::defaults();
    ASSERT_EQ(rules.size(), 5u);
    // The order matters as well: the tables below are matched to the defaults by index, and
    // battery at index 3 is the one rule that warns about a low value.
    const AlertMetric metrics[] = {AlertMetric::cpu, AlertMetric::memory, AlertMetric::disk, AlertMetric::battery,
                                   AlertMetric::cpuTemp};
    const double thresholds[] = {0.9, 0.9, 0.92, 0.2, 95.0};
    const std::int64_t durations[] = {20, 20, 0, 0, 10};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(rules[i].metric, metrics[i]);
        EXPECT_EQ(rules[i].comparison, i == 3 ? AlertComparison::below : AlertComparison::above);
        EXPECT_EQ(rules[i].threshold, thresholds[i]);
        EXPECT_EQ(rules[i].durationSeconds, durations[i]);
        EXPECT_FALSE(rules[i].enabled);
        // 36 characters is the length of a UUID written with its hyphens.
        EXPECT_EQ(rules[i].id.size(), 36u);
    }
    EXPECT_NE(rules[0].id, rules[1].id);
    // The same object comes back on each call, so the ids stay the same within a run and a loaded
    // fallback can be compared with the defaults.
    EXPECT_EQ(&AlertRule::defaults(), &rules);
}

TEST(AlertRule, JsonNeedsEveryKeyWithItsType) {
    // The "extra" key is there to show that unknown keys are ignored.
    const auto good = nlohmann::json::parse(
        R"({"id":"A","metric":"gpu","comparison":"below","threshold":0.5,"durationSeconds":30,"enabled":true,"extra":1})");
    const auto rule = AlertRule::fromJson(good);
    ASSERT_TRUE(rule);
    EXPECT_EQ(*rule, (AlertRule{"A", AlertMetric::gpu, AlertComparison::below, 0.5, 30, true}));
    EXPECT_EQ(AlertRule::fromJson(rule->toJson()), rule);

    // Each key is tried twice, once with a value of the wrong type or outside the known words,
    // once removed. Nothing is converted or filled in: 1 is not taken for true, nor "0.5" for a
    // number.
    const std::pair<const char*, nlohmann::json> broken[] = {
        {"id", 7}, {"metric", "temp"}, {"comparison", "over"}, {"threshold", "0.5"}, {"durationSeconds", 1.5}, {"enabled", 1},
    };
    for (const auto& [key, value] : broken) {
        auto wrong = good;
        wrong[key] = value;
        EXPECT_FALSE(AlertRule::fromJson(wrong)) << key;
        auto missing = good;
        missing.erase(key);
        EXPECT_FALSE(AlertRule::fromJson(missing)) << key;
    }
    // JSON keeps 30.0 as a floating-point number. It is accepted because it is a whole number of
    // seconds, unlike the 1.5 above.
    auto wholeFloat = good;
    wholeFloat["durationSeconds"] = 30.0;
    EXPECT_TRUE(AlertRule::fromJson(wholeFloat));
    EXPECT_FALSE(AlertRule::fromJson(nlohmann::json::array()));
}

namespace {

// The member order matters: dir is built first and destroyed last, so the folder is there for as
// long as defaults and store use the file in it.
struct StoreFixture {
    test::TempDir dir;
    std::shared_ptr<Defaults> defaults = std::make_shared<Defaults>(QString::fromStdString((dir / "Ovra.conf").string()));
    AlertRuleStore store{defaults};

    // Writes the raw bytes past the store, so a test can plant content that save would not
    // produce.
    void put(const std::string& json) { defaults->setData(AlertRuleStore::key, QByteArray::fromStdString(json)); }
    // Names of the set-aside values, which carry a varying ending after the fixed prefix and so
    // have to be found by listing the keys.
    QStringList asideKeys() const {
        QSettings s(defaults->fileName(), QSettings::IniFormat);
        QStringList out;
        for (const auto& k : s.allKeys())
            if (k.startsWith(QStringLiteral("ovra.alertRules.corrupt-"))) out << k;
        return out;
    }
};

// A valid record, recognised by its id R1 when it is mixed with bad ones.
const char* kGoodRule = R"({"id":"R1","metric":"cpu","comparison":"above","threshold":0.8,"durationSeconds":4,"enabled":true})";

} // namespace

TEST(AlertRuleStore, FallsBackToTheDefaults) {
    StoreFixture f;
    EXPECT_EQ(f.store.load(), AlertRule::defaults()); // nothing stored
    // An empty list, broken JSON and a list whose only record has an unknown metric all count as
    // having no usable rule.
    f.put("[]");
    EXPECT_EQ(f.store.load(), AlertRule::defaults());
    f.put("{not json");
    EXPECT_EQ(f.store.load(), AlertRule::defaults());
    f.put(R"([{"id":"R2","metric":"temp","comparison":"above","threshold":1,"durationSeconds":0,"enabled":true}])");
    EXPECT_EQ(f.store.load(), AlertRule::defaults());
    EXPECT_TRUE(f.asideKeys().isEmpty()); // loading never writes
}

TEST(AlertRuleStore, SkipsBadRecordsAndKeepsTheGoodOnes) {
    StoreFixture f;
    // R2 lacks "enabled" and R3 has an unknown metric. One bad record costs only itself, and the
    // others keep their order.
    f.put(std::string("[") + kGoodRule +
          R"(,{"id":"R2","metric":"memory","comparison":"above","threshold":0.9,"durationSeconds":20},)"
          R"({"id":"R3","metric":"temp","comparison":"above","threshold":0.9,"durationSeconds":20,"enabled":false},)"
          R"({"id":"R4","metric":"battery","comparison":"below","threshold":0.1,"durationSeconds":0,"enabled":false}])");
    const auto rules = f.store.load();
    ASSERT_EQ(rules.size(), 2u);
    EXPECT_EQ(rules[0].id, "R1");
    EXPECT_EQ(rules[1].id, "R4");

    // The first save keeps the partly unreadable value aside; later saves do not.
    f.store.save(rules);
    EXPECT_EQ(f.asideKeys().size(), 1);
    EXPECT_EQ(f.store.load(), rules);
    f.store.save(rules);
    // The first save left a fully readable value, so the second has nothing to keep aside and the
    // count stays at 1.
    EXPECT_EQ(f.asideKeys().size(), 1);
}

TEST(AlertRuleStore, SaveThenLoadRoundTrips) {
    StoreFixture f;
    std::vector<AlertRule> rules = AlertRule::defaults();
    rules[0].enabled = true;
    rules[4].threshold = 88.5;
    rules.push_back({"Z", AlertMetric::gpu, AlertComparison::above, 0.75, 60, true});
    f.store.save(rules);
    EXPECT_EQ(f.store.load(), rules);
    // No unreadable value was overwritten, so no copy was made.
    EXPECT_TRUE(f.asideKeys().isEmpty());

    // A new store over the same file reads the same list.
    AlertRuleStore again(std::make_shared<Defaults>(f.defaults->fileName()));
    EXPECT_EQ(again.load(), rules);

    // An empty list loads as the defaults.
    f.store.save({});
    EXPECT_EQ(f.store.load(), AlertRule::defaults());
}

// A rule whose limit is not a number is never made, never stored and never loaded: stored
// as 0 it would come back as "above 0" and fire on every tick.
TEST(AlertRuleStore, NonFiniteThresholdsAreRefusedAndSkipped) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    for (const double t : {inf, -inf, nan})
        EXPECT_FALSE(AlertRule::make("N", AlertMetric::cpu, AlertComparison::above, t, 0, true)) << t;
    const auto made = AlertRule::make("M", AlertMetric::memory, AlertComparison::below, 0.25, 5, true);
    ASSERT_TRUE(made);
    EXPECT_EQ(*made, (AlertRule{"M", AlertMetric::memory, AlertComparison::below, 0.25, 5, true}));

    StoreFixture f;
    const AlertRule good{"G", AlertMetric::gpu, AlertComparison::above, 0.75, 60, true};
    // These rules are built directly, without make and its check, so save has to filter them
    // itself. Only the finite one in the middle is written.
    f.store.save({{"N", AlertMetric::cpu, AlertComparison::above, inf, 0, true},
                  good,
                  {"Q", AlertMetric::disk, AlertComparison::above, nan, 0, true}});
    EXPECT_EQ(f.store.load(), std::vector<AlertRule>{good});
    // With its only rule dropped nothing usable is stored, hence the defaults.
    f.store.save({{"N", AlertMetric::cpu, AlertComparison::above, nan, 0, true}});
    EXPECT_EQ(f.store.load(), AlertRule::defaults());

    // Written by hand or by an older version: a null threshold is skipped, and so is an
    // infinite one in a document built in memory.
    EXPECT_TRUE((AlertRule{"N", AlertMetric::cpu, AlertComparison::above, nan, 0, true}.toJson()["threshold"].is_null()));
    // JSON text has no infinity, but a json object in memory can hold one, so fromJson has to look
    // at the value and not just at its type.
    auto infinite = nlohmann::json::parse(kGoodRule);
    infinite["threshold"] = inf;
    EXPECT_FALSE(AlertRule::fromJson(infinite));
    f.put(std::string("[") + kGoodRule +
          R"(,{"id":"R5","metric":"cpu","comparison":"above","threshold":null,"durationSeconds":0,"enabled":true}])");
    const auto loaded = f.store.load();
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0].id, "R1");
}

TEST(AlertValues, UnitsOfEachMetric) {
    SystemSnapshot in;
    in.cpuUsage = 0.5;
    in.memoryUsed = 3;
    in.memoryTotal = 4;
    // 110 - 35 = 75 used, and 75 + 25 available = 100, hence 0.75. Dividing by the full 110 would
    // give about 0.68.
    in.disk = VolumeCapacity(110, 35, 25); // 10 reserved: 75 used of the 100 a user can hold
    EXPECT_EQ(alertValue(in, AlertMetric::cpu), 0.5);
    EXPECT_EQ(alertValue(in, AlertMetric::memory), 0.75);
    EXPECT_EQ(alertValue(in, AlertMetric::disk), 0.75);
    // Readings the snapshot does not have come back empty, not as 0, which a "below" rule would
    // take for a breach.
    EXPECT_FALSE(alertValue(in, AlertMetric::gpu));
    EXPECT_FALSE(alertValue(in, AlertMetric::battery));
    EXPECT_FALSE(alertValue(in, AlertMetric::cpuTemp));
    in.gpuUsage = 0.1;
    // The snapshot holds the battery as 0 to 100, so it is divided by 100 to match thresholds such
    // as 0.2.
    in.batteryPercent = 29;
    in.cpuTemp = 71.5;
    EXPECT_EQ(alertValue(in, AlertMetric::gpu), 0.1);
    EXPECT_EQ(alertValue(in, AlertMetric::battery), 0.29);
    EXPECT_EQ(alertValue(in, AlertMetric::cpuTemp), 71.5);
    // A total of zero must not be divided by. Unlike the absent readings above, the result here is
    // a real 0.0.
    in.memoryTotal = 0;
    in.disk = {};
    EXPECT_EQ(alertValue(in, AlertMetric::memory), 0.0);
    EXPECT_EQ(alertValue(in, AlertMetric::disk), 0.0);
}
