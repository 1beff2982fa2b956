/*
 * Runs LargeFilesScanner over real files in a temporary home folder and checks which ones it
 * lists, in what order, and how it shares the walk among threads. Tests fill the home of a Large,
 * scan it through run() or a scanner of their own, and inspect the groups returned. The fixture
 * also holds the fake safety engine and the progress reports, so paths are denied before run(),
 * and reports add up over several runs of one fixture.
 */
#include "FakeSafetyEngine.h"
#include "ScannerFixture.h"
#include "domain/ByteCount.h"
#include "infrastructure/cleaning/LocalFileSystemService.h"
#include "infrastructure/scanning/LargeFilesScanner.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace ovra {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

struct Large {
    TempDir home;
    std::shared_ptr<LocalFileSystemService> fs = std::make_shared<LocalFileSystemService>();
    std::shared_ptr<test::FakeSafetyEngine> safety = std::make_shared<test::FakeSafetyEngine>();
    std::mutex lock;
    std::vector<ScanProgress> reports;

    // Progress is appended under the lock, so callbacks may come from several walking threads. A
    // failed scan is recorded as a test failure before value() is taken.
    ScanResult run(std::int64_t threshold, int maxItems = 200, std::stop_token stop = {}) {
        LargeFilesScanner scanner(fs, safety, home.path(), {.thresholdBytes = threshold, .maxItems = maxItems});
        auto r = scanner.scan(
            [&](const ScanProgress& p) {
                std::lock_guard g(lock);
                reports.push_back(p);
            },
            stop);
        EXPECT_TRUE(r.hasValue());
        return r.value();
    }
    // Gives the first group's paths relative to the home, or nothing without a group. Sorting them
    // lets a comparison ignore the scanner's order by size.
    std::vector<std::string> names(const ScanResult& r) const {
        std::vector<std::string> out;
        if (!r.groups.empty())
            for (auto& i : r.groups[0].items) out.push_back(i.url.lexically_relative(home.path()).native());
        std::sort(out.begin(), out.end());
        return out;
    }
};

TEST(LargeFilesScanner, ThresholdRootsAndHiddenItems) {
    Large s;
    // The limit is inclusive: 100000 bytes are listed and 99999 are not. On 4 KiB blocks the
    // smaller file would still occupy 102400 bytes, so its logical size is what decides.
    const std::int64_t t = 100000;
    s.home.write("Documents/at", std::string(t, 'a'));
    s.home.write("Documents/below", std::string(t - 1, 'a'));
    s.home.write("Documents/.hidden", std::string(t, 'a'));
    s.home.write(".config/inside-hidden-root", std::string(t, 'a'));
    s.home.write("Documents/node_modules/x", std::string(t, 'a'));
    s.home.write("Library/Caches/big", std::string(t, 'a'));
    s.home.write(".top-hidden", std::string(t, 'a'));
    s.home.write("top", std::string(t + 5, 'a'));
    s.home.write("Documents/denied", std::string(t, 'a'));
    s.safety->denied.insert(s.home / "Documents/denied");
    test::writeSparse(s.home, "Videos/sparse", t); // listed by its logical size below a root
    test::writeSparse(s.home, "sparse-top", t);    // but not directly in the home folder
    s.home.mkdir("Folder");
    // The two halves reach the limit only together; sizes are not summed per folder, so neither
    // appears.
    s.home.write("Folder/a", std::string(t / 2, 'a'));
    s.home.write("Folder/b", std::string(t / 2, 'a'));

    const auto r = s.run(t);
    ASSERT_EQ(r.groups.size(), 1u);
    EXPECT_EQ(r.moduleID, ModuleID::largeFiles);
    // A hidden file directly in the home is listed, while Documents/.hidden and the content of
    // .config are not. The order is by bytes: the dot first, lowercase top last.
    EXPECT_EQ(s.names(r),
              (std::vector<std::string>{".top-hidden", "Documents/at", "Library/Caches/big", "Videos/sparse", "top"}));
    const auto& g = r.groups[0];
    EXPECT_EQ(g.id, "large-files");
    EXPECT_EQ(g.systemImage, "doc.viewfinder");
    EXPECT_EQ(g.safety, SafetyLevel::caution);
    for (auto& i : g.items) {
        EXPECT_FALSE(i.isSelected);
        EXPECT_EQ(i.safety, SafetyLevel::caution);
    }
    EXPECT_EQ(g.items.back().url.filename(), "sparse"); // allocated size travels with the item
    EXPECT_EQ(g.items.back().size, 0);
    for (std::size_t i = 1; i < g.items.size(); ++i) EXPECT_GE(g.items[i - 1].size, g.items[i].size);
    std::int64_t maxReported = 0;
    // Taking the largest report rather than the last keeps the check independent of the order in
    // which reports arrive.
    for (auto& p : s.reports) maxReported = std::max(maxReported, p.bytesFound);
    EXPECT_EQ(maxReported, r.totalReclaimable());
    EXPECT_EQ(s.reports.size(), g.items.size());
}

TEST(LargeFilesScanner, DefaultThresholdIsOneHundredMebibytes) {
    Large s;
    // Sparse files reach 100 * 1024 * 1024 = 104857600 bytes without that much data being written;
    // one byte less falls below the default limit.
    test::writeSparse(s.home, "Movies/at", 104857600);
    test::writeSparse(s.home, "Movies/below", 104857599);
    LargeFilesScanner scanner(s.fs, s.safety, s.home.path());
    const auto r = scanner.scan({}, {});
    ASSERT_EQ(r.value().groups.size(), 1u);
    ASSERT_EQ(r.value().groups[0].items.size(), 1u);
    EXPECT_EQ(r.value().groups[0].items[0].url.filename(), "at");
    EXPECT_EQ(r.value().groups[0].title, "大文件（≥ 100 MiB）");
}

TEST(LargeFilesScanner, KeepsTheLargestUpToTheCap) {
    Large s;
    // Sizes run from 4096 to 102400 bytes in whole 4 KiB steps, so no two tie. All 25 pass the
    // limit of 1000, and a cap of 20 drops the five smallest, f0 to f4.
    for (int i = 0; i < 25; ++i) s.home.write("D/f" + std::to_string(i), std::string(4096 * (i + 1), 'a'));
    const auto r = s.run(1000, 20);
    ASSERT_EQ(r.groups[0].items.size(), 20u);
    EXPECT_EQ(r.groups[0].items.front().url.filename(), "f24");
    for (std::size_t i = 1; i < 20; ++i) EXPECT_GE(r.groups[0].items[i - 1].size, r.groups[0].items[i].size);
    // With nothing at or above the limit there is no group at all, rather than a group without
    // items.
    EXPECT_TRUE(s.run(1 << 30).groups.empty());
}

TEST(LargeFilesScanner, StopReturnsAPartialResult) {
    Large s;
    for (int i = 0; i < 5; ++i) s.home.write("D/f" + std::to_string(i), std::string(2000, 'a'));
    std::stop_source source;
    // The stop is requested before the scan begins, so files above the limit go unlisted; run()
    // still expects a value, not an error.
    source.request_stop();
    const auto r = s.run(1000, 200, source.get_token());
    EXPECT_TRUE(r.groups.empty());
}

// A home with many top-level folders is walked by a bounded number of threads: the scanning
// thread and at most walkers - 1 helpers from the pool, whatever the pool does with them: runs
// them at once, later (after the scan), or refuses to start them.
TEST(LargeFilesScanner, TheWalksStayWithinTheBoundOfHelpers) {
    Large s;
    const std::int64_t t = 1000;
    std::vector<std::string> expected;
    for (int i = 0; i < 40; ++i) {
        const std::string rel = "folder" + std::to_string(i) + "/big";
        s.home.write(rel, std::string(t, 'a'));
        expected.push_back(rel);
    }
    s.home.write("top", std::string(t, 'a'));
    expected.push_back("top");
    std::sort(expected.begin(), expected.end());

    enum class Pool { runsAtOnce, runsLater, refuses };
    for (const Pool pool : {Pool::runsAtOnce, Pool::runsLater, Pool::refuses}) {
        std::vector<std::function<void()>> later;
        std::vector<std::jthread> started;
        int submitted = 0;
        LargeFilesScanner::Executor executor = [&](std::function<void()> job) {
            // Counted before the throw, so a refused attempt is included in the total.
            ++submitted;
            if (pool == Pool::refuses) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
            if (pool == Pool::runsLater)
                later.push_back(std::move(job));
            else
                started.emplace_back(std::move(job));
        };
        LargeFilesScanner scanner(s.fs, s.safety, s.home.path(), {.thresholdBytes = t, .maxItems = 200, .walkers = 3}, executor);
        const auto r = scanner.scan({}, {});
        // Clearing joins the helper threads while the scanner and the fixture they work on still
        // exist.
        started.clear();               // joined
        for (auto& job : later) job(); // a helper that starts after the scan finds nothing left to do
        ASSERT_EQ(r.value().groups.size(), 1u) << static_cast<int>(pool);
        EXPECT_EQ(s.names(r.value()), expected) << static_cast<int>(pool);
        // Three walkers mean two helpers besides the scanning thread. After one refusal the
        // scanner asks no more and walks every folder itself, so the count stays at 1 with the
        // same files found.
        EXPECT_EQ(submitted, pool == Pool::refuses ? 1 : 2) << static_cast<int>(pool);
    }
}

} // namespace
} // namespace ovra
