#pragma once
// The per-minute history of the machine's load ("metrics-history.json"): at most one point a
// minute, 10208 points at most. Read once, on its own I/O thread, as soon as the store is made
// (every other call waits for that read); written on flush() on the same thread with an atomic
// replace, after a look at what the file holds then: damage left there is kept aside first.
// Thread-safe.
#include "common/SerialQueue.h"
#include "common/StoreFile.h"

#include <array>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ovra {

struct MetricsHistoryPoint {
    double t = 0; // seconds since 1970 (with fraction)
    double cpu = 0;
    double mem = 0;
    double gpu = 0;
    double netDown = 0;
    double netUp = 0;
};

class MetricsHistoryStore {
public:
    enum class Range { minute, hour, day, week };
    static constexpr std::array<Range, 4> allRanges{Range::minute, Range::hour, Range::day, Range::week};
    static std::string_view rawValue(Range r);
    static std::int64_t seconds(Range r);
    static std::string title(Range r); // looked up in the interface language

    static constexpr std::int64_t maxPoints = 10208;
    static constexpr std::string_view fileName = "metrics-history.json";
    // Far above what the store writes: a file beyond them is set aside unread, a point beyond
    // them (with the file) unparsed.
    static constexpr StoreBounds bounds{.fileBytes = 8u << 20, .recordBytes = 1024, .depth = 2};

    // `file` empty: "metrics-history.json" in the app's data folder. `now` gives the wall
    // time (seconds since 1970) used to drop points dated in the future at load.
    explicit MetricsHistoryStore(std::filesystem::path file = {}, std::function<double()> now = nullptr);
    ~MetricsHistoryStore();

    // Keeps one point a minute (the latest wins). Stored points dated after `now` (left by a
    // clock that was set back) are dropped first; a point older than the last kept one, or
    // dated more than a minute ahead of `now`, is ignored.
    void record(const MetricsHistoryPoint& point, double now);
    // The points of the range ending at `now`, oldest first; none dated after `now`.
    std::vector<MetricsHistoryPoint> points(Range range, double now) const;
    // Schedules a write of the whole history when anything changed since the last one.
    void flush();
    // Waits for scheduled writes to finish (tests, orderly shutdown).
    void waitForWrites();

    const std::filesystem::path& file() const { return file_; }
    std::size_t count() const;
    // True once the file has been read.
    bool isLoaded() const;

    static double wallNow();

private:
    void load(double now);
    // Moves a damaged file aside; false when it is still in the way.
    static bool setAside(const std::filesystem::path& file, const char* why);
    std::unique_lock<std::mutex> lockLoaded() const;

    std::filesystem::path file_;
    mutable std::mutex lock_;
    mutable std::condition_variable loadedChanged_;
    bool loaded_ = false;
    std::vector<MetricsHistoryPoint> points_;
    std::int64_t lastMinute_ = -1;
    bool dirty_ = false;
    std::unique_ptr<SerialQueue> io_;
};

} // namespace ovra
