/*
 * Exercises the disk benchmark from choosing a folder to storing the result, with small budgets
 * and a fake clock so that time limits need no waiting. The bench at the top builds a service over
 * a wrapper of the real file system, which counts bytes and can play a full, read-only or
 * memory-backed disk. The run tests then compare the reported phases, the wrapper's counters, the
 * files left behind and the stored history. The last tests drive the history store alone, feeding
 * it damaged or oversized JSON and checking that the old file is set aside before the next save.
 */
#include "common/AtomicFile.h"
#include "infrastructure/hardware/DiskBenchmarkService.h"
#include "platform/files/DiskBenchmarkIo.h"
#include "platform/files/FileLock.h"
#include "testkit/TempDir.h"

#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

namespace ovra {
namespace {

namespace fs = std::filesystem;
constexpr std::int64_t GiB = 1'073'741'824;
// The size of one write or read in these tests, 64 KiB, so a whole run moves about 1 MiB unless a
// test changes the limits.
constexpr std::int64_t kChunk = 64 * 1024;

// The real file system with injected free space, memory-backed folders and a disk that fills up.
class FakeIo : public LinuxDiskBenchmarkIo {
public:
    // Free space reported for folders without an entry in availableIn. The default, 100 chunks,
    // lies well above the 16 chunk budget, so space is no limit until a test lowers it.
    std::int64_t available = 100 * kChunk;
    std::map<fs::path, std::int64_t> availableIn; // folders with another free space than `available`
    std::set<fs::path> memoryBacked;
    std::set<fs::path> readOnly; // folders whose file system refuses new files (EROFS)
    // Attempts to create a file in a read-only folder, in the order made. It shows that a folder
    // was tried, which an empty `created` cannot.
    std::vector<fs::path> refused;
    // A negative value means the disk does not fill up.
    std::int64_t diskFullAfter = -1; // bytes
    std::int64_t bytesWritten = 0;
    std::int64_t bytesRead = 0;
    std::int64_t reserved = 0; // the layout asked for before writing
    // Holds successful creations alone: refused files and failures of the real file system do not
    // appear here.
    std::vector<fs::path> created;

    std::optional<std::int64_t> availableBytes(const fs::path& folder) override {
        const auto it = availableIn.find(folder);
        return it == availableIn.end() ? available : it->second;
    }
    bool isDiskBacked(const fs::path& folder) override { return !memoryBacked.count(folder); }
    // Refusals are decided before the real call, so nothing reaches the disk for them. A file that
    // does open is wrapped, so that its reads and writes pass through the counters.
    std::unique_ptr<BenchmarkFile> createExclusive(const fs::path& file) override {
        if (readOnly.count(file.parent_path())) {
            refused.push_back(file);
            return nullptr;
        }
        auto real = LinuxDiskBenchmarkIo::createExclusive(file);
        if (!real) return nullptr;
        created.push_back(file);
        return std::make_unique<File>(*this, std::move(real));
    }

private:
    // Forwards to the real file and books the traffic in the FakeIo that made it. It holds that
    // FakeIo by reference, so the FakeIo must outlive its files.
    struct File : BenchmarkFile {
        File(FakeIo& io, std::unique_ptr<BenchmarkFile> real) : io(io), real(std::move(real)) {}
        std::int64_t write(std::span<const std::byte> d) override {
            // A write that would cross the limit fails whole, with no partial write. With
            // diskFullAfter at 3 chunks, three chunks pass and the fourth gets -1, as 3 + 1 > 3.
            if (io.diskFullAfter >= 0 && io.bytesWritten + static_cast<std::int64_t>(d.size()) > io.diskFullAfter) return -1;
            const auto n = real->write(d);
            // A failed call returns a negative count, which must not lower the total.
            io.bytesWritten += std::max<std::int64_t>(n, 0);
            return n;
        }
        std::int64_t read(std::span<std::byte> d) override {
            const auto n = real->read(d);
            io.bytesRead += std::max<std::int64_t>(n, 0);
            return n;
        }
        bool reserve(std::int64_t bytes) override {
            // Keeps the size asked for even if the real reservation then fails.
            io.reserved = bytes;
            return real->reserve(bytes);
        }
        bool truncateAtOffset() override { return real->truncateAtOffset(); }
        bool flush() override { return real->flush(); }
        bool rewind() override { return real->rewind(); }
        bool bypassesCache() const override { return real->bypassesCache(); }
        FakeIo& io;
        std::unique_ptr<BenchmarkFile> real;
    };
};

// Fixture for one benchmark: folders, fake disk, fake clock, limits and the phases reported so
// far. Change `limits` and `step` before make(): the limits are handed to the service there.
// Phases pile up over several runs, as nothing clears them.
struct Bench {
    test::TempDir dir;
    std::shared_ptr<FakeIo> io = std::make_shared<FakeIo>();
    // Fake seconds, moved by clock readings and not by real time, so the speeds measured depend on
    // how often the service looks at the clock.
    double clock = 0;
    double step = 0.05; // every clock reading advances the fake time
    DiskBenchmarkLimits limits{kChunk, 16 * kChunk, 15.0, 0, kChunk, 0.1, 0.2};
    std::vector<DiskBenchmarkPhase> phases;

    fs::path data() const { return dir / "data"; }
    fs::path tmp() const { return dir / "tmp"; }

    // The service's clock captures `this`, so the Bench must stay in place and outlive the
    // service. Without folders given, tmp() is the one candidate.
    DiskBenchmarkService make(std::vector<fs::path> folders = {}) {
        if (folders.empty()) folders = {tmp()};
        return DiskBenchmarkService({data(), folders, io, limits, [this] { return clock += step; }});
    }
    std::optional<DiskBenchmarkResult> run(DiskBenchmarkService& s, std::function<bool()> cancel = {}) {
        return s.run("Test Disk", cancel, [this](const DiskBenchmarkPhase& p) { phases.push_back(p); });
    }
    // Counts test files still lying in the two folders the tests use, known by their name prefix.
    // A folder that does not exist sets the error code and counts as zero, so tests need not
    // create "other".
    std::size_t leftovers() const {
        std::size_t n = 0;
        for (const auto& folder : {tmp(), dir / "other"}) {
            std::error_code ec;
            for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); ++it)
                if (it->path().filename().string().rfind("ovra-diskbench-", 0) == 0) ++n;
        }
        return n;
    }
};

// The table fits a margin of 4 GiB kept free, a smallest budget of 1 GiB and a cap of 10 GiB. 5
// GiB free leaves exactly 1 GiB, one byte less leaves too little, and 14 GiB + 1 leaves 10 GiB +
// 1, which is cut to 10. Zero and negative free space give no budget.
TEST(DiskBenchmarkService, BudgetKeepsTheMarginAndTheCap) {
    struct Case {
        std::int64_t free;
        std::optional<std::int64_t> budget;
    };
    const Case cases[] = {
        {5 * GiB, 1 * GiB}, {5 * GiB - 1, std::nullopt}, {20 * GiB, 10 * GiB},
        {0, std::nullopt},  {-1, std::nullopt},          {14 * GiB + 1, 10 * GiB},
    };
    for (const auto& c : cases) EXPECT_EQ(DiskBenchmarkService::targetBytes(c.free), c.budget) << c.free;
    // A full budget is therefore 320 chunks of 32 MiB.
    EXPECT_EQ(10 * GiB / DiskBenchmarkService::chunkBytes, 320);
}

TEST(DiskBenchmarkService, RunWritesTheBudgetInWholeChunksReadsItBackAndStoresTheResult) {
    Bench b;
    b.limits.maxBytes = 16 * kChunk + 1; // one byte over whole chunks: one more chunk is written
    auto service = b.make();
    const auto result = b.run(service);
    ASSERT_TRUE(result);
    EXPECT_EQ(b.io->reserved, 16 * kChunk + 1); // laid out to the budget before the clock starts
    // 16 chunks and one byte round up to 17 whole chunks, while the reservation above stays at the
    // exact budget.
    EXPECT_EQ(b.io->bytesWritten, 17 * kChunk);
    EXPECT_EQ(b.io->bytesRead, 17 * kChunk);
    EXPECT_GT(result->writeMBps, 0);
    EXPECT_GT(result->readMBps, 0);
    EXPECT_EQ(result->device, "Test Disk");

    ASSERT_FALSE(b.phases.empty());
    EXPECT_EQ(b.phases.back(), DiskBenchmarkPhase::done(*result));
    EXPECT_EQ(b.phases.front().kind, DiskBenchmarkPhase::Kind::writing);
    bool sawReading = false;
    // The last report is `done`, checked above, so the loop leaves it out. Among the others,
    // writing reports must all come before the first reading report.
    for (std::size_t i = 0; i + 1 < b.phases.size(); ++i) {
        if (b.phases[i].kind == DiskBenchmarkPhase::Kind::reading)
            sawReading = true;
        else
            EXPECT_FALSE(sawReading) << "a writing report after reading began";
    }
    EXPECT_TRUE(sawReading);

    const auto history = service.history();
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history.front().id, result->id);
    EXPECT_EQ(history.front().device, result->device);
    EXPECT_DOUBLE_EQ(history.front().readMBps, result->readMBps);
    EXPECT_DOUBLE_EQ(history.front().writeMBps, result->writeMBps);
    // The stored date passes through JSON as a floating-point number of seconds, so the comparison
    // allows less than a millisecond of difference instead of asking for equality.
    EXPECT_LT(std::chrono::abs(history.front().date - result->date), std::chrono::milliseconds(1));
    ASSERT_EQ(b.io->created.size(), 1u);
    EXPECT_EQ(b.io->created[0].parent_path(), b.tmp());
    EXPECT_EQ(b.leftovers(), 0u);
}

TEST(DiskBenchmarkService, PhaseTimeLimitStopsWritingAndTheReadTakesOnlyWhatWasWritten) {
    Bench b;
    // With a full second per clock reading, a 5 second limit is reached after a handful of
    // readings. The phase thus ends far short of the 1000 chunks, and the test asks for fewer than
    // 10 written.
    b.step = 1.0;
    b.limits.maxSeconds = 5.0;
    b.limits.maxBytes = 1000 * kChunk;
    // Raised above the new budget, since the default of 100 chunks would limit the run by space
    // instead of by time.
    b.io->available = 2000 * kChunk;
    auto service = b.make();
    ASSERT_TRUE(b.run(service));
    EXPECT_GT(b.io->bytesWritten, 0);
    EXPECT_LT(b.io->bytesWritten, 10 * kChunk);
    // The whole budget was laid out, but the read stops where the writing did.
    EXPECT_EQ(b.io->reserved, 1000 * kChunk);
    // Equality matters here: reading on into the reserved but unwritten part would count bytes
    // that were never written.
    EXPECT_EQ(b.io->bytesRead, b.io->bytesWritten);
}

// Runs each way a benchmark can end without a result. In all of them the history stays empty and
// no test file remains; they differ in whether a `failed` phase is reported.
TEST(DiskBenchmarkService, FailuresReportFailedLeaveNoFileAndKeepTheHistory) {
    struct Case {
        const char* name;
        std::function<void(Bench&)> setup;
        std::function<bool()> cancel;
        // True if the last phase must be `failed`. False if no report may be `failed`, as for a
        // stop that comes once a phase is complete.
        bool reportsFailed;
    };
    int asks = 0;
    // The counters cancel on the ask after their number: `> 3` is first true on the 4th ask, amid
    // the 16 writes, and `> 16` on the 17th. The full disk takes three chunks and fails the
    // fourth. At 0.001 s per clock reading a phase spans too little time to give a speed.
    const Case cases[] = {
        {"too little space", [](Bench& b) { b.io->available = b.limits.minimumBudget - 1; }, {}, true},
        {"disk fills up", [](Bench& b) { b.io->diskFullAfter = 3 * kChunk; }, {}, true},
        {"phase too short", [](Bench& b) { b.step = 0.001; }, {}, true},
        {"stopped while writing", [](Bench&) {}, [&asks] { return ++asks > 3; }, true},
        // 16 chunks: one ask per chunk, then the ask between the phases.
        {"stopped between phases", [](Bench&) {}, [&asks] { return ++asks > 16; }, false},
        {"stopped after reading", [](Bench&) {}, [&asks] { return ++asks > 34; }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cancel functions share this counter by reference, so each case must start again from
        // zero.
        asks = 0;
        Bench b;
        c.setup(b);
        auto service = b.make();
        // Cases without a cancel function pass an empty std::function, which the run accepts as
        // "do not stop".
        EXPECT_FALSE(b.run(service, c.cancel));
        if (c.reportsFailed) {
            ASSERT_FALSE(b.phases.empty());
            EXPECT_EQ(b.phases.back(), DiskBenchmarkPhase::failed());
        } else {
            for (const auto& p : b.phases) EXPECT_NE(p.kind, DiskBenchmarkPhase::Kind::failed);
        }
        EXPECT_TRUE(service.history().empty());
        EXPECT_EQ(b.leftovers(), 0u);
    }
}

TEST(DiskBenchmarkService, MemoryBackedFoldersAreSkipped) {
    Bench b;
    // tmp() comes first in the folder list, so the file can land in "other" only if tmp() was
    // passed over.
    b.io->memoryBacked = {b.tmp()};
    auto service = b.make({b.tmp(), b.dir / "other"});
    ASSERT_TRUE(b.run(service));
    ASSERT_EQ(b.io->created.size(), 1u);
    EXPECT_EQ(b.io->created[0].parent_path(), b.dir / "other");

    Bench onlyMemory;
    onlyMemory.io->memoryBacked = {onlyMemory.tmp()};
    auto refused = onlyMemory.make();
    EXPECT_FALSE(onlyMemory.run(refused));
    EXPECT_EQ(onlyMemory.phases.back(), DiskBenchmarkPhase::failed());
    // With no disk-backed folder the run ends before any file is made.
    EXPECT_TRUE(onlyMemory.io->created.empty());
}

TEST(DiskBenchmarkService, AFolderThatRefusesTheTestFileIsPassedOver) {
    Bench b;
    // Unlike a memory-backed folder, this one is found unusable only when creation fails, so the
    // service has to go on to the next folder after that failure.
    b.io->readOnly = {b.tmp()};
    auto service = b.make({b.tmp(), b.dir / "other"});
    const auto result = b.run(service);
    ASSERT_TRUE(result);
    EXPECT_EQ(b.phases.back(), DiskBenchmarkPhase::done(*result));
    // A refusing folder is asked once and not retried.
    ASSERT_EQ(b.io->refused.size(), 1u);
    EXPECT_EQ(b.io->refused[0].parent_path(), b.tmp());
    ASSERT_EQ(b.io->created.size(), 1u);
    EXPECT_EQ(b.io->created[0].parent_path(), b.dir / "other");
    EXPECT_EQ(b.leftovers(), 0u);

    // No folder takes the file: the run fails and stores nothing.
    Bench none;
    none.io->readOnly = {none.tmp(), none.dir / "other"};
    auto refused = none.make({none.tmp(), none.dir / "other"});
    EXPECT_FALSE(none.run(refused));
    EXPECT_EQ(none.phases.back(), DiskBenchmarkPhase::failed());
    // Both folders were tried before the run gave up.
    EXPECT_EQ(none.io->refused.size(), 2u);
    EXPECT_TRUE(refused.history().empty());
}

// The free space is judged before the test file is made: a volume short of it never gets
// one (which would fill it further), and the next folder with room is taken.
TEST(DiskBenchmarkService, AFolderShortOfSpaceGetsNoTestFile) {
    Bench b;
    // One byte under the minimum, for tmp() alone; "other" still reports the default free space.
    b.io->availableIn[b.tmp()] = b.limits.minimumBudget - 1;
    auto service = b.make({b.tmp(), b.dir / "other"});
    ASSERT_TRUE(b.run(service));
    ASSERT_EQ(b.io->created.size(), 1u);
    EXPECT_EQ(b.io->created[0].parent_path(), b.dir / "other");

    Bench full;
    full.io->available = full.limits.minimumBudget - 1;
    auto refused = full.make({full.tmp(), full.dir / "other"});
    EXPECT_FALSE(full.run(refused));
    EXPECT_EQ(full.phases.back(), DiskBenchmarkPhase::failed());
    // Cleaning up afterwards would not satisfy this check: a file that was created and then
    // removed would still be listed.
    EXPECT_TRUE(full.io->created.empty());
    EXPECT_EQ(full.leftovers(), 0u);
    EXPECT_TRUE(refused.history().empty());
}

TEST(DiskBenchmarkService, OneRunAtATime) {
    Bench b;
    auto service = b.make();
    {
        // `other` must stay alive through the run below, as the lock belongs to it; hence the
        // block.
        const auto other = FileLock::tryAcquire(service.lockFile()); // as another process would hold it
        ASSERT_TRUE(other);
        EXPECT_FALSE(b.run(service));
        EXPECT_EQ(b.phases.back(), DiskBenchmarkPhase::failed());
        EXPECT_TRUE(b.io->created.empty());
    }

    // The second half starts one run from inside another's phase callback. The inner service has
    // its own temporary directory and data folder, yet it is refused while the outer run is in
    // progress, so the rule spans service instances within a process.
    Bench nested;
    auto outer = nested.make();
    bool innerTried = false;
    std::optional<DiskBenchmarkResult> inner;
    const auto result = outer.run("outer", {}, [&](const DiskBenchmarkPhase&) {
        if (innerTried) return;
        // Set before the inner run, so later phase reports of the outer run do not try again.
        innerTried = true;
        Bench second;
        auto service2 = second.make();
        inner = second.run(service2);
    });
    // The refused inner run must leave the outer one unharmed.
    EXPECT_TRUE(result);
    EXPECT_TRUE(innerTried);
    EXPECT_FALSE(inner);
}

// Makes a record whose date, speeds and device name all vary with i, so that two samples cannot be
// mistaken for each other.
DiskBenchmarkResult sample(int i) {
    return {Uuid::random(), fromReferenceSeconds(800'000'000.0 + i), 100.0 + i, 200.0 + i, "Disk " + std::to_string(i)};
}

TEST(DiskBenchmarkHistoryStore, KeepsTheNewest24) {
    test::TempDir dir;
    DiskBenchmarkHistoryStore store(dir / "disk-benchmarks.json");
    // The dates 0 to 29 rise along the array, so the oldest dates stand first, and the check at
    // the end can tell a cut by position from one by date.
    nlohmann::json thirty = nlohmann::json::array();
    for (int i = 0; i < 30; ++i)
        thirty.push_back(
            {{"id", Uuid::random().text()}, {"date", 1.0 * i}, {"readMBps", 1}, {"writeMBps", 2}, {"device", "old"}});
    ASSERT_TRUE(writeFileAtomically(store.file(), thirty.dump()));
    // Reading does not trim; the cut to 24 comes with the next append.
    EXPECT_EQ(store.history().size(), 30u);
    const auto fresh = sample(1);
    store.append(fresh);
    const auto history = store.history();
    ASSERT_EQ(history.size(), 24u);
    EXPECT_EQ(history.front().id, fresh.id);
    // The new record goes to the front and the tail is dropped: 1 + 23 old ones, dated 0 to 22.
    // The store trusts the order of the file and does not sort by date.
    EXPECT_EQ(history.back().date, fromReferenceSeconds(22.0));
}

TEST(DiskBenchmarkHistoryStore, SkipsBadRecordsAndKeepsAnUnreadableFileAside) {
    test::TempDir dir;
    DiskBenchmarkHistoryStore store(dir / "disk-benchmarks.json");
    const auto good = sample(2);
    // One readable record followed by six that are not: a missing field, a bad id, an element that
    // is no object and three dates out of range. The bad ones must not take the good one with
    // them.
    nlohmann::json doc = nlohmann::json::array();
    doc.push_back({{"id", good.id.text()},
                   {"date", toReferenceSeconds(good.date)},
                   {"readMBps", good.readMBps},
                   {"writeMBps", good.writeMBps},
                   {"device", good.device}});
    doc.push_back({{"id", Uuid::random().text()}, {"date", 1}, {"readMBps", 1}, {"writeMBps", 2}}); // no device
    doc.push_back({{"id", "not-a-uuid"}, {"date", 1}, {"readMBps", 1}, {"writeMBps", 2}, {"device", "x"}});
    doc.push_back("text");
    // The smallest of these, 1e10 seconds, is about 317 years, and its record is skipped like the
    // absurd ones.
    for (double date : {1e300, -1e300, 1e10})
        doc.push_back({{"id", Uuid::random().text()}, {"date", date}, {"readMBps", 1}, {"writeMBps", 2}, {"device", "x"}});
    ASSERT_TRUE(writeFileAtomically(store.file(), doc.dump()));
    auto history = store.history();
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].id, good.id);
    EXPECT_DOUBLE_EQ(history[0].readMBps, good.readMBps);
    // The unreadable records survive the next save in the file set aside before it.
    const std::string withBadRecords = *readFile(store.file());
    store.append(sample(5));
    int keptAside = 0;
    for (const auto& e : fs::directory_iterator(dir.path()))
        if (e.path().filename().string().starts_with("disk-benchmarks.json.damaged-")) {
            ++keptAside;
            EXPECT_EQ(readFile(e.path()), withBadRecords);
            // Removed so that the count further down sees just the file set aside by the second
            // save.
            fs::remove(e.path());
        }
    EXPECT_EQ(keptAside, 1);
    // The good record and the appended one; the skipped records are not carried into the new file.
    EXPECT_EQ(store.history().size(), 2u);

    // Here the file as a whole is not JSON: the history reads as empty and raises no error.
    ASSERT_TRUE(writeFileAtomically(store.file(), "{ not json"));
    EXPECT_TRUE(store.history().empty());
    auto next = sample(3);
    // JSON has no form for NaN or infinity. Such speeds come back as 0, and the record stays
    // readable.
    next.readMBps = std::nan("");
    next.writeMBps = INFINITY;
    store.append(next);
    history = store.history();
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].readMBps, 0.0);
    EXPECT_EQ(history[0].writeMBps, 0.0);
    int aside = 0;
    for (const auto& e : fs::directory_iterator(dir.path()))
        if (e.path().filename().string().rfind("disk-benchmarks.json.damaged-", 0) == 0) {
            ++aside;
            EXPECT_EQ(readFile(e.path()), std::optional<std::string>("{ not json"));
        }
    EXPECT_EQ(aside, 1);

    store.clear();
    EXPECT_FALSE(fs::exists(store.file()));
    store.clear(); // a missing file is fine
    EXPECT_TRUE(store.history().empty());
}

// A record or a file beyond the store's bounds is not parsed: the records within them are
// read, and the file is kept aside whole before the next save.
TEST(DiskBenchmarkHistoryStore, RecordsAndFilesBeyondTheBoundsAreKeptAside) {
    const auto good = sample(2);
    // A valid record as text, placed first in each content below, so that `read` tells whether the
    // parser still reaches it.
    const std::string goodText = nlohmann::json{
        {"id", good.id.text()},
        {"date", toReferenceSeconds(good.date)},
        {"readMBps", good.readMBps},
        {"writeMBps", good.writeMBps},
        {"device", good.device}}.dump();
    // `grownTo` is the size the file is stretched to, with 0 leaving it as written. `read` is the
    // number of records history() should find before the append.
    struct Case {
        const char* name;
        std::string content;
        std::uintmax_t grownTo;
        std::size_t read;
    };
    for (const auto& c : std::vector<Case>{
             {"nested", "[" + goodText + "," + std::string(50000, '[') + std::string(50000, ']') + "]", 0, 1},
             {"large record", "[" + goodText + R"(,{"device":")" + std::string(5000, 'x') + R"("}])", 0, 1},
             {"large file", "[" + goodText + "]", DiskBenchmarkHistoryStore::bounds.fileBytes + 1, 0},
         }) {
        test::TempDir dir;
        DiskBenchmarkHistoryStore store(dir / "disk-benchmarks.json");
        ASSERT_TRUE(writeFileAtomically(store.file(), c.content));
        // Growing the file pads it with zero bytes to one byte over the limit, which avoids
        // building a large string. Its one good record is then not read either, hence 0 in the
        // table.
        if (c.grownTo) fs::resize_file(store.file(), c.grownTo);
        // Measured before the append: the file set aside must have this size, so nothing was cut
        // from it.
        const auto size = fs::file_size(store.file());
        EXPECT_EQ(store.history().size(), c.read) << c.name;
        store.append(sample(5));
        int keptAside = 0;
        for (const auto& e : fs::directory_iterator(dir.path()))
            if (e.path().filename().string().starts_with("disk-benchmarks.json.damaged-")) {
                ++keptAside;
                EXPECT_EQ(fs::file_size(e.path()), size) << c.name;
            }
        EXPECT_EQ(keptAside, 1) << c.name;
        // Records within the bounds are carried over to the new file, and the appended one adds
        // one more.
        EXPECT_EQ(store.history().size(), c.read + 1) << c.name;
    }
}

} // namespace
} // namespace ovra
