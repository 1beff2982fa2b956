#include "infrastructure/monitoring/MetricsHistoryStore.h"
#include "common/AtomicFile.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>

using namespace ovra;
using ovra::test::TempDir;

namespace {
MetricsHistoryPoint at(double t, double cpu = 0.5) { return {t, cpu, 0.4, 0.1, 100, 50}; }
constexpr double kNow = 1'700'000'000;  // on a minute boundary
} // namespace

TEST(MetricsHistoryStore, OnePointPerMinuteLatestWins) {
    TempDir d;
    MetricsHistoryStore store(d / "h.json", [] { return kNow; });
    store.record(at(kNow, 0.1), kNow);
    store.record(at(kNow + 30, 0.2), kNow + 30);
    ASSERT_EQ(store.count(), 1u);
    EXPECT_EQ(store.points(MetricsHistoryStore::Range::minute, kNow + 30)[0].cpu, 0.2);
    store.record(at(kNow + 60, 0.3), kNow + 60);
    EXPECT_EQ(store.count(), 2u);
    // Older than the last point: dropped. Equal: accepted.
    store.record(at(kNow + 59, 0.9), kNow + 61);
    EXPECT_EQ(store.points(MetricsHistoryStore::Range::hour, kNow + 61).back().cpu, 0.3);
    store.record(at(kNow + 60, 0.4), kNow + 62);
    EXPECT_EQ(store.points(MetricsHistoryStore::Range::hour, kNow + 62).back().cpu, 0.4);
    // Dated more than a minute ahead of now: dropped.
    store.record(at(kNow + 500), kNow + 120);
    EXPECT_EQ(store.count(), 2u);
}

TEST(MetricsHistoryStore, CapAndFlush) {
    TempDir d;
    const auto file = d / "sub/h.json";
    {
        MetricsHistoryStore store(file, [] { return kNow; });
        store.flush();  // nothing recorded: nothing written
        store.waitForWrites();
        EXPECT_FALSE(std::filesystem::exists(file));
        const double start = kNow - 60.0 * MetricsHistoryStore::maxPoints;
        for (std::int64_t i = 0; i <= MetricsHistoryStore::maxPoints; ++i) store.record(at(start + 60.0 * static_cast<double>(i)), start + 60.0 * static_cast<double>(i));
        EXPECT_EQ(store.count(), static_cast<std::size_t>(MetricsHistoryStore::maxPoints));
        EXPECT_EQ(store.points(MetricsHistoryStore::Range::week, kNow).size(), 10081u);
        store.record({kNow + 1, NAN, INFINITY, 0, 0, 0}, kNow + 1);
        store.flush();
        store.waitForWrites();
    }
    auto doc = nlohmann::json::parse(*readFile(file));
    ASSERT_TRUE(doc.is_array());
    EXPECT_EQ(doc.size(), static_cast<std::size_t>(MetricsHistoryStore::maxPoints));
    EXPECT_EQ(doc.back()["cpu"], 0.0);  // non-finite numbers are stored as 0
    EXPECT_EQ(doc.back()["mem"], 0.0);
    MetricsHistoryStore reloaded(file, [] { return kNow + 2; });
    EXPECT_EQ(reloaded.count(), static_cast<std::size_t>(MetricsHistoryStore::maxPoints));
}

TEST(MetricsHistoryStore, LoadSkipsBadAndFutureRecordsAndSortsRanges) {
    TempDir d;
    const auto file = d.write("h.json", R"([
        {"t": 1699999000, "cpu": 0.1, "mem": 0.2, "gpu": 0, "netDown": 1, "netUp": 2},
        {"t": 1699998000, "cpu": 0.2, "mem": 0.2, "gpu": 0, "netDown": 1, "netUp": 2},
        {"t": 1699999500, "cpu": 0.3, "mem": 0.2, "gpu": 0, "netDown": 1},
        {"t": "soon", "cpu": 0.3, "mem": 0.2, "gpu": 0, "netDown": 1, "netUp": 2},
        {"t": 1800000000, "cpu": 0.4, "mem": 0.2, "gpu": 0, "netDown": 1, "netUp": 2},
        {"t": 1699999990, "cpu": 0.5, "mem": 0.2, "gpu": 0, "netDown": 1, "netUp": 2}
    ])");
    MetricsHistoryStore store(file, [] { return kNow; });
    EXPECT_EQ(store.count(), 3u);
    auto hour = store.points(MetricsHistoryStore::Range::hour, kNow);
    ASSERT_EQ(hour.size(), 3u);
    EXPECT_EQ(hour[0].cpu, 0.2);
    EXPECT_EQ(hour[2].cpu, 0.5);
    EXPECT_EQ(store.points(MetricsHistoryStore::Range::minute, kNow).size(), 1u);
    // The last loaded point lies in the current minute: the first new point replaces it.
    store.record(at(kNow - 5, 0.7), kNow - 5);
    EXPECT_EQ(store.count(), 3u);
    EXPECT_EQ(store.points(MetricsHistoryStore::Range::minute, kNow).back().cpu, 0.7);
}

TEST(MetricsHistoryStore, CorruptFileIsKeptAside) {
    TempDir d;
    const auto file = d.write("h.json", "{not json");
    MetricsHistoryStore store(file, [] { return kNow; });
    EXPECT_EQ(store.count(), 0u);
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(*readFile(d / "h.json.corrupt-1700000000"), "{not json");
    store.record(at(kNow), kNow);
    store.flush();
    store.waitForWrites();
    EXPECT_TRUE(nlohmann::json::parse(*readFile(file)).is_array());
}

TEST(MetricsHistoryStore, DefaultFileAndRanges) {
    MetricsHistoryStore store;
    EXPECT_EQ(store.file().filename(), "metrics-history.json");
    EXPECT_EQ(store.file().parent_path().filename(), "Ovra");
    EXPECT_EQ(MetricsHistoryStore::seconds(MetricsHistoryStore::Range::week), 604800);
    EXPECT_EQ(MetricsHistoryStore::rawValue(MetricsHistoryStore::Range::day), "day");
    EXPECT_EQ(MetricsHistoryStore::title(MetricsHistoryStore::Range::day), "24 小时");
}
