/*
 * Runs ScanCoordinator over scripted modules and checks what scanAll returns against what it sends
 * to its progress and failure callbacks. Each module's scan is a lambda from the test, and
 * Recorder keeps the reports and failure titles behind a mutex because callbacks can come from
 * module threads. The tests with barriers and stop tokens rely on the modules running at the same
 * time: run one after another, they would block forever. Together they fix the rule that a single
 * successful module makes the whole scan a success, and that an error comes back only when no
 * module succeeded.
 */
#include "domain/ScanCoordinator.h"

#include <atomic>
#include <barrier>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <set>

using namespace ovra;

namespace {

// One group with one item, so a test can tell from the sizes alone which modules came through. The
// group id follows from the module, and the item id is random.
ScanResult resultWith(const ModuleID& module, const std::string& path, std::int64_t size) {
    CleanableItem item(Uuid::random(), path, "x", "", size, SafetyLevel::safe);
    return ScanResult{module, {ScanResultGroup{"g-" + module.rawValue, "t", "d", "trash", SafetyLevel::safe, {item}}}};
}

// A module whose scan runs a script on its thread.
class ScriptedModule : public ScannerModule {
public:
    using Script = std::function<Expected<ScanResult>(const ProgressCallback&, std::stop_token)>;
    // The title serves as display name and as module ID; the coordinator's final reports and
    // failure calls carry it, so tests match on it.
    ScriptedModule(std::string title, Script script) : title_(std::move(title)), script_(std::move(script)) {}
    ModuleMetadata metadata() const override { return {ModuleID(title_), title_, "", "trash", ModuleCategory::cleanup}; }
    Expected<ScanResult> scan(const ProgressCallback& progress, std::stop_token stop) override { return script_(progress, stop); }

private:
    std::string title_;
    Script script_;
};

// Both callbacks capture this, so a Recorder has to outlive the scan it records. They lock for
// each append; most tests read the vectors unlocked once scanAll has returned.
struct Recorder {
    std::mutex mutex;
    std::vector<ScanProgress> reports;
    std::vector<std::string> failures;
    ProgressCallback progress() {
        return [this](const ScanProgress& p) {
            std::lock_guard lock(mutex);
            reports.push_back(p);
        };
    }
    ScanCoordinator::FailureCallback failure() {
        return [this](const std::string& t) {
            std::lock_guard lock(mutex);
            failures.push_back(t);
        };
    }
};

std::shared_ptr<ScannerModule> failing(const std::string& title, const std::string& error) {
    // The error text is captured by value because the script runs after this function has
    // returned.
    return std::make_shared<ScriptedModule>(title, [error](auto&, auto) -> Expected<ScanResult> { return DomainError{error}; });
}

} // namespace

TEST(ScanCoordinator, EmptyModuleListCallsNothing) {
    Recorder rec;
    auto result = ScanCoordinator({}).scanAll(rec.progress(), rec.failure());
    ASSERT_TRUE(result);
    EXPECT_TRUE(result.value().empty());
    EXPECT_TRUE(rec.reports.empty());
}

TEST(ScanCoordinator, OnlyFailuresFailTheScanWithTheModuleError) {
    Recorder rec;
    auto result = ScanCoordinator({failing("垃圾", "磁盘不可读")}).scanAll(rec.progress(), rec.failure());
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().localizedDescription, "磁盘不可读");
    EXPECT_EQ(rec.failures, std::vector<std::string>{"垃圾"});
    ASSERT_EQ(rec.reports.size(), 1u);
    // A failed module still counts as finished: 1 of 1 gives fraction 1.0, with its bytes at 0 and
    // its title as the message.
    EXPECT_EQ(rec.reports[0], (ScanProgress{1.0, "垃圾", 0}));
}

TEST(ScanCoordinator, AnyResultWinsOverFailures) {
    Recorder rec;
    auto ok = std::make_shared<ScriptedModule>(
        "隐私", [](auto&, auto) -> Expected<ScanResult> { return resultWith(ModuleID::privacy, "/h/a", 5); });
    auto result = ScanCoordinator({failing("垃圾", "x"), ok}).scanAll(rec.progress(), rec.failure());
    ASSERT_TRUE(result);
    ASSERT_EQ(result.value().size(), 1u);
    EXPECT_EQ(result.value()[0].moduleID, ModuleID::privacy);
    EXPECT_EQ(rec.failures.size(), 1u);

    // A result without groups still counts as success and disappears in the merge.
    auto empty = std::make_shared<ScriptedModule>("空", [](auto&, auto) -> Expected<ScanResult> {
        return ScanResult{ModuleID::trash, {}};
    });
    // Empty callbacks are accepted, so a caller who wants only the result need not supply them.
    auto onlyEmpty = ScanCoordinator({failing("垃圾", "x"), empty}).scanAll({}, {});
    ASSERT_TRUE(onlyEmpty);
    EXPECT_TRUE(onlyEmpty.value().empty());
}

TEST(ScanCoordinator, ProgressSumsLatestCountsAndDropsModuleFractions) {
    // All three modules report, then the first fails: its running count is replaced by 0.
    std::barrier reported(3);
    // The three arrivals are b, c and the progress callback handling a's final report. Until that
    // report has come in, b and c cannot finish, so their running counts still stand when a's
    // count drops to 0.
    std::barrier failed(3);
    auto module = [&](std::string title, std::int64_t bytes, bool fail) {
        return std::make_shared<ScriptedModule>(title,
                                                [&, title, bytes, fail](const ProgressCallback& p, auto) -> Expected<ScanResult> {
                                                    // The fraction 0.5 is there to be dropped: a
                                                    // module's own fraction says nothing about the whole
                                                    // scan.
                                                    p(ScanProgress{0.5, title + " 进行中", bytes});
                                                    reported.arrive_and_wait();
                                                    if (fail) return DomainError{"坏了"};
                                                    failed.arrive_and_wait();
                                                    return ScanResult{ModuleID(title), {}};
                                                });
    };
    Recorder rec;
    std::vector<std::shared_ptr<ScannerModule>> modules{module("a", 10, true), module("b", 20, false), module("c", 30, false)};
    // The failing module skips the second barrier; arrive for it from its final report.
    std::atomic<bool> arrived{false};
    auto progress = [&](const ScanProgress& p) {
        rec.progress()(p);
        // Only the final report carries the bare title; the running one reads "a 进行中" and does not
        // match. The exchange limits this to one arrival, since a further one would open a new
        // barrier phase that nobody completes.
        if (p.message == "a" && !arrived.exchange(true)) failed.arrive_and_wait();
    };
    auto result = ScanCoordinator(modules).scanAll(progress, rec.failure());
    ASSERT_TRUE(result);

    std::lock_guard lock(rec.mutex);
    ASSERT_EQ(rec.reports.size(), 6u);
    // The first barrier opens only after all three running reports were made, so they take the
    // first three places, in whatever order.
    for (size_t i = 0; i < 3; ++i) EXPECT_FALSE(rec.reports[i].fraction.has_value());
    std::int64_t afterFailure = -1;
    std::set<double> fractions;
    for (const auto& r : rec.reports) {
        if (r.message == "a") afterFailure = r.bytesFound;
        if (r.fraction) fractions.insert(*r.fraction);
    }
    // The failed module gives 0 and the two waiting ones 20 and 30, hence 50 rather than 60.
    EXPECT_EQ(afterFailure, 50);
    // Finishing one, two and three of three modules gives these fractions. A set is used because b
    // and c may finish in either order.
    EXPECT_EQ(fractions, (std::set<double>{1.0 / 3, 2.0 / 3, 1.0}));
}

TEST(ScanCoordinator, StopReachesEveryModuleAndExceptionsStayInTheirThread) {
    std::stop_source source;
    std::atomic<int> stopped{0};
    auto waiter = [&](std::string title) {
        return std::make_shared<ScriptedModule>(title, [&](auto&, std::stop_token stop) -> Expected<ScanResult> {
            std::mutex m;
            std::condition_variable_any cv;
            std::unique_lock lock(m);
            // The predicate is always false, so only a stop request ends the wait. A request made
            // before the wait begins also ends it, so it does not matter which module starts
            // first.
            cv.wait(lock, stop, [] { return false; });
            ++stopped;
            return ScanResult{ModuleID::trash, {}};
        });
    };
    auto thrower = std::make_shared<ScriptedModule>("抛出", [&](auto&, auto) -> Expected<ScanResult> {
        // Stopping before throwing lets the waiters return; without the request scanAll would wait
        // for them forever.
        source.request_stop();
        throw std::runtime_error("boom");
    });
    Recorder rec;
    auto result = ScanCoordinator({waiter("a"), waiter("b"), thrower}).scanAll(rec.progress(), rec.failure(), source.get_token());
    EXPECT_EQ(stopped.load(), 2);
    // The waiters return empty results, which count as successes and outweigh the exception. The
    // exception shows up only as a failure under its module's title.
    ASSERT_TRUE(result);
    EXPECT_EQ(rec.failures, std::vector<std::string>{"抛出"});
}
