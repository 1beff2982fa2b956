#include "common/AtomicFile.h"
#include "infrastructure/monitoring/MetricsHistoryStore.h"
#include "testkit/TempDir.h"

#include <cmath>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace ovra;
using ovra::test::TempDir;

namespace {
MetricsHistoryPoint at(double t, double cpu = 0.5) { return {t, cpu, 0.4, 0.1, 100, 50}; }
constexpr double kNow = 1'700'000'000; // on a minute boundary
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
        store.flush(); // nothing recorded: nothing written
        store.waitForWrites();
        EXPECT_FALSE(std::filesystem::exists(file));
        const double start = kNow - 60.0 * MetricsHistoryStore::maxPoints;
        for (std::int64_t i = 0; i <= MetricsHistoryStore::maxPoints; ++i)
            store.record(at(start + 60.0 * static_cast<double>(i)), start + 60.0 * static_cast<double>(i));
        EXPECT_EQ(store.count(), static_cast<std::size_t>(MetricsHistoryStore::maxPoints));
        EXPECT_EQ(store.points(MetricsHistoryStore::Range::week, kNow).size(), 10081u);
        store.record({kNow + 1, NAN, INFINITY, 0, 0, 0}, kNow + 1);
        store.flush();
        store.waitForWrites();
    }
    auto doc = nlohmann::json::parse(*readFile(file));
    ASSERT_TRUE(doc.is_array());
    EXPECT_EQ(doc.size(), static_cast<std::size_t>(MetricsHistoryStore::maxPoints));
    EXPECT_EQ(doc.back()["cpu"], 0.0); // non-finite numbers are stored as 0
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

// The clock ran an hour fast for a while and was then set back.
TEST(MetricsHistoryStore, RecordingGoesOnAfterTheClockIsSetBack) {
    TempDir d;
    const auto file = d / "h.json";
    MetricsHistoryStore store(file, [] { return kNow; });
    store.record(at(kNow - 120, 0.1), kNow - 120);
    for (int i = 0; i < 3; ++i) store.record(at(kNow + 3600 + 60.0 * i, 0.9), kNow + 3600 + 60.0 * i);
    ASSERT_EQ(store.count(), 4u);

    // Back to the right time: the points dated after now go, the new one is kept.
    store.record(at(kNow, 0.2), kNow);
    EXPECT_EQ(store.count(), 2u);
    auto hour = store.points(MetricsHistoryStore::Range::hour, kNow);
    ASSERT_EQ(hour.size(), 2u);
    EXPECT_EQ(hour[0].cpu, 0.1);
    EXPECT_EQ(hour[1].cpu, 0.2);
    store.record(at(kNow + 60, 0.3), kNow + 60);
    EXPECT_EQ(store.points(MetricsHistoryStore::Range::minute, kNow + 60).back().cpu, 0.3);
    store.flush();
    store.waitForWrites();
    EXPECT_EQ(nlohmann::json::parse(*readFile(file)).size(), 3u);

    // A range never shows points dated after the time it is asked for.
    for (const auto& p : store.points(MetricsHistoryStore::Range::week, kNow)) EXPECT_LE(p.t, kNow);
    EXPECT_EQ(store.points(MetricsHistoryStore::Range::week, kNow).size(), 2u);

    // Loaded out of order, within the tolerance ahead: sorted, and the point ahead goes
    // when the next one is recorded.
    const auto other = d.write("o.json", R"([
        {"t": 1700000030, "cpu": 0.5, "mem": 0, "gpu": 0, "netDown": 0, "netUp": 0},
        {"t": 1699999000, "cpu": 0.4, "mem": 0, "gpu": 0, "netDown": 0, "netUp": 0}
    ])");
    MetricsHistoryStore loaded(other, [] { return kNow; });
    loaded.record(at(kNow + 1, 0.6), kNow + 1);
    const auto week = loaded.points(MetricsHistoryStore::Range::week, kNow + 1);
    ASSERT_EQ(week.size(), 2u);
    EXPECT_EQ(week[0].cpu, 0.4);
    EXPECT_EQ(week[1].cpu, 0.6);
}

// A damaged file, one beyond the store's bounds, one with a point nested or sized beyond them
// or one with a point that cannot be read is set aside byte for byte (the oversized one
// unread), whether the store finds it at the start or before a write (left there by another
// program while the app runs); the points within the bounds stay.
TEST(MetricsHistoryStore, CorruptAndOversizedFilesAreKeptAside) {
    const std::string good = R"({"t":1699999940,"cpu":0.5,"mem":0.4,"gpu":0.1,"netDown":1,"netUp":2})";
    struct Case {
        const char* name;
        std::string content;
        std::uintmax_t grownTo; // 0: as written
        std::size_t points;
    };
    const std::vector<Case> cases = {
        {"damaged", "{not json", 0, 0},
        {"nested point", "[" + good + "," + std::string(100000, '[') + std::string(100000, ']') + "]", 0, 1},
        {"oversized point", "[" + good + R"(,{"t":1,"pad":")" + std::string(4096, 'x') + R"("}])", 0, 1},
        {"oversized file", "[" + good + "]", MetricsHistoryStore::bounds.fileBytes + 1, 0},
        // Points the store cannot read would be gone with the next write.
        {"unreadable point", "[" + good + R"(,{"t":"soon","cpu":0.5,"mem":0.4,"gpu":0.1,"netDown":1,"netUp":2}])", 0, 1},
        {"not UTF-8",
         "[" + good + ",{\"t\":1699999000,\"cpu\":0.5,\"mem\":0.4,\"gpu\":0.1,\"netDown\":1,\"netUp\":2,\"n\":\"\xff\xfe\"}]", 0,
         1},
    };
    for (const bool duringTheRun : {false, true})
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (duringTheRun ? ", left during the run" : ", found at the start"));
            TempDir d;
            auto damage = [&] {
                const auto file = d.write("h.json", c.content);
                if (c.grownTo) std::filesystem::resize_file(file, c.grownTo); // sparse: costs no disk
                return std::filesystem::file_size(file);
            };
            const auto file = d / "h.json";
            std::uintmax_t size = 0;
            if (duringTheRun)
                d.write("h.json", "[" + good + "]");
            else
                size = damage();
            MetricsHistoryStore store(file, [] { return kNow; });
            const std::size_t kept = duringTheRun ? 1 : c.points;
            EXPECT_EQ(store.count(), kept);
            store.record(at(kNow), kNow);
            if (duringTheRun)
                size = damage();
            else
                EXPECT_FALSE(std::filesystem::exists(file));
            store.flush();
            store.waitForWrites();
            std::vector<std::filesystem::path> aside;
            for (const auto& e : std::filesystem::directory_iterator(d.path()))
                if (e.path().filename().native().starts_with("h.json.damaged-")) aside.push_back(e.path());
            ASSERT_EQ(aside.size(), 1u);
            EXPECT_EQ(std::filesystem::file_size(aside[0]), size);
            if (!c.grownTo) {
                EXPECT_EQ(*readFile(aside[0]), c.content);
            }
            EXPECT_EQ(nlohmann::json::parse(*readFile(file)).size(), kept + 1);
        }
}

TEST(MetricsHistoryStore, DefaultFileAndRanges) {
    MetricsHistoryStore store;
    EXPECT_EQ(store.file().filename(), "metrics-history.json");
    EXPECT_EQ(store.file().parent_path().filename(), "Ovra");
    EXPECT_EQ(MetricsHistoryStore::seconds(MetricsHistoryStore::Range::week), 604800);
    EXPECT_EQ(MetricsHistoryStore::rawValue(MetricsHistoryStore::Range::day), "day");
    EXPECT_EQ(MetricsHistoryStore::title(MetricsHistoryStore::Range::day), "24 小时");
}
