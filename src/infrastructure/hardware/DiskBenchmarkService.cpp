/*
 * Measures sequential speed by writing random data to a temporary file and reading it back, each
 * phase bounded by time. A run first takes the process flag and the lock file, then picks a folder
 * and a byte budget, then goes through the write phase, the flush and the read phase. Scope guards
 * give back the file, the lock and the flag on each return. Only a run with both speeds is stored
 * in the history and reported as done.
 */
#include "infrastructure/hardware/DiskBenchmarkService.h"

#include "common/Format.h"
#include "common/OvraLog.h"
#include "platform/files/DiskBenchmarkIo.h"
#include "platform/files/FileLock.h"
#include "platform/kernel/SecureRandom.h"
#include "platform/settings/AppPaths.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <system_error>

namespace ovra {

namespace {

constexpr double kMiB = 1'048'576.0;

// One run per process; the lock file extends that to other processes.
std::atomic<bool> runInProcess{false};

// exchange() returns the previous value, so just one of several racing callers sees false and
// acquires. A refused caller must leave the flag alone, or it would release the run that is still
// going.
struct ProcessRunGuard {
    bool acquired = !runInProcess.exchange(true);
    ~ProcessRunGuard() {
        if (acquired) runInProcess.store(false);
    }
};

// aligned_alloc wants a size that is a multiple of the alignment; the service constructor rounds
// the chunk size for that. A failed allocation leaves data null and span() empty, so the caller
// must test data first.
struct AlignedBuffer {
    explicit AlignedBuffer(std::size_t size)
        : size(size), data(static_cast<std::byte*>(std::aligned_alloc(kBenchmarkAlignment, size))) {}
    ~AlignedBuffer() { std::free(data); }
    AlignedBuffer(const AlignedBuffer&) = delete;
    AlignedBuffer& operator=(const AlignedBuffer&) = delete;
    std::span<std::byte> span() { return {data, data ? size : 0}; }
    std::size_t size;
    std::byte* data;
};

// Removes the test file on every way out of a run.
struct TestFileRemover {
    // Held by reference, so the I/O object must outlive this guard; run() uses the one owned by
    // options_.
    DiskBenchmarkIo& io;
    std::filesystem::path file;
    ~TestFileRemover() { io.remove(file); }
};

std::vector<std::filesystem::path> defaultTestFolders(const AppPaths& paths) {
    std::vector<std::filesystem::path> folders;
    // A relative TMPDIR would depend on the working directory and is ignored. Duplicates stay in:
    // with TMPDIR=/tmp, that folder is simply tried twice when the first try fails.
    if (const char* tmp = std::getenv("TMPDIR"); tmp && *tmp == '/') folders.emplace_back(tmp);
    folders.emplace_back("/tmp");
    folders.emplace_back("/var/tmp");
    folders.push_back(paths.cacheDir);
    return folders;
}

double steadySeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

// Leaves io and now empty; the constructor fills in the real ones, as it does for a caller's
// options that lack them.
DiskBenchmarkService::Options DiskBenchmarkService::defaultOptions() {
    const auto paths = AppPaths::fromEnvironment();
    Options o;
    o.dataDir = paths.dataDir;
    o.testFolders = defaultTestFolders(paths);
    return o;
}

DiskBenchmarkService::DiskBenchmarkService() : DiskBenchmarkService(defaultOptions()) {}

DiskBenchmarkService::DiskBenchmarkService(Options options)
    : options_(std::move(options)), store_(options_.dataDir / "disk-benchmarks.json") {
    if (!options_.io) options_.io = std::make_shared<LinuxDiskBenchmarkIo>();
    if (!options_.now) options_.now = steadySeconds;
    // Whole chunks of the direct-I/O alignment, so every request is a full aligned buffer.
    auto& chunk = options_.limits.chunkBytes;
    const auto align = static_cast<std::int64_t>(kBenchmarkAlignment);
    // Rounds up to a multiple of the alignment, with one alignment unit as the minimum. If the
    // alignment were 4096, 5000 would become 8192 and 0 would become 4096.
    chunk = std::max<std::int64_t>(align, (chunk + align - 1) / align * align);
    std::error_code ec;
    std::filesystem::create_directories(options_.dataDir, ec);
}

std::filesystem::path DiskBenchmarkService::lockFile() const { return options_.dataDir / "disk-benchmark.lock"; }

// With the default limits, 10 GiB free less the 4 GiB margin gives a 6 GiB budget; 5 GiB free
// gives exactly the 1 GiB minimum and still passes; from 14 GiB free on, the 10 GiB cap applies.
std::optional<std::int64_t> DiskBenchmarkService::targetBytes(std::int64_t freeBytes, const DiskBenchmarkLimits& limits) {
    const std::int64_t candidate = freeBytes - limits.safetyMargin;
    if (candidate < limits.minimumBudget) return std::nullopt;
    return std::min(candidate, limits.maxBytes);
}

std::vector<std::filesystem::path> DiskBenchmarkService::candidateFolders() const {
    std::vector<std::filesystem::path> folders;
    for (const auto& folder : options_.testFolders) {
        std::error_code ec;
        if (folder.empty() || !folder.is_absolute()) continue;
        // The error is not looked at here, because the is_directory test that follows decides
        // whether the folder can be used.
        std::filesystem::create_directories(folder, ec);
        if (!std::filesystem::is_directory(folder, ec)) continue;
        if (options_.io->isDiskBacked(folder)) folders.push_back(folder);
    }
    return folders;
}

std::optional<DiskBenchmarkResult> DiskBenchmarkService::run(const std::string& device, const std::function<bool()>& isCancelled,
                                                             const Progress& progress) {
    const auto cancelled = [&] { return isCancelled && isCancelled(); };
    const auto report = [&](const DiskBenchmarkPhase& phase) {
        if (progress) progress(phase);
    };

    // The process flag comes before the lock file, and destruction runs in reverse, so the lock
    // file is released before the flag lets another run of this process in.
    ProcessRunGuard processGuard;
    if (!processGuard.acquired) {
        OvraLog::app().error("Disk benchmark refused: another run is under way", {});
        report(DiskBenchmarkPhase::failed());
        return std::nullopt;
    }
    const auto lock = FileLock::tryAcquire(lockFile());
    if (!lock) {
        OvraLog::app().error("Disk benchmark refused: another run holds %{public}s", {lockFile().string()});
        report(DiskBenchmarkPhase::failed());
        return std::nullopt;
    }

    const auto folders = candidateFolders();
    if (folders.empty()) {
        OvraLog::app().error("Disk benchmark: no disk-backed temporary folder", {});
        report(DiskBenchmarkPhase::failed());
        return std::nullopt;
    }
    auto& io = *options_.io;
    // The first folder with room for the run where the test file can be made: the free space
    // is judged before anything is created, so a nearly full volume is never filled further,
    // and a read-only folder is passed over.
    std::unique_ptr<BenchmarkFile> handle;
    std::filesystem::path file;
    std::optional<std::int64_t> budget;
    for (const auto& candidate : folders) {
        // Unknown free space counts as 0, which gives a negative candidate and so no budget. The
        // budget kept after the loop belongs to the folder whose file was created.
        budget = targetBytes(io.availableBytes(candidate).value_or(0), options_.limits);
        if (!budget) {
            OvraLog::app().error("Disk benchmark: too little free space in %{public}s", {candidate.string()});
            continue;
        }
        const auto path = candidate / ("ovra-diskbench-" + Uuid::random().text() + ".bin");
        // The random UUID makes a name clash unlikely, and a failed creation moves on to the next
        // folder.
        if ((handle = io.createExclusive(path))) {
            file = path;
            break;
        }
        OvraLog::app().error("Disk benchmark cannot create %{public}s", {path.string()});
    }
    if (!handle) {
        report(DiskBenchmarkPhase::failed());
        return std::nullopt;
    }
    TestFileRemover remover{io, file};

    AlignedBuffer buffer(static_cast<std::size_t>(options_.limits.chunkBytes));
    // Random bytes hardly compress, so a compressing file system cannot shrink the chunk and show
    // a speed the disk does not have.
    if (!buffer.data || !fillSecureRandom(buffer.span())) {
        report(DiskBenchmarkPhase::failed());
        return std::nullopt;
    }

    // The file is laid out before the clock starts, like fio's job; what the time limit left
    // unwritten is cut off again before reading.
    const bool reserved = handle->reserve(*budget);
    const auto writeMBps = writePhase(*handle, buffer.span(), *budget, isCancelled, progress);
    // Only a reserved file can be longer than the data written to it, so without a reservation
    // there is nothing to cut.
    if (!writeMBps || (reserved && !handle->truncateAtOffset())) {
        report(DiskBenchmarkPhase::failed());
        return std::nullopt;
    }
    if (cancelled()) return std::nullopt;
    const auto readMBps = readPhase(*handle, buffer.span(), isCancelled, progress);
    if (!readMBps) {
        report(DiskBenchmarkPhase::failed());
        return std::nullopt;
    }
    if (cancelled()) return std::nullopt;
    handle.reset();

    DiskBenchmarkResult result{Uuid::random(), WallClock::now(), *readMBps, *writeMBps, device};
    // Stored before the done report, so a callback that reads the history already finds this
    // result.
    append(result);
    report(DiskBenchmarkPhase::done(result));
    return result;
}

// Returns the average MB/s over the whole phase, or nothing on a failed write or flush, on a stop,
// or when the phase was too short to measure.
std::optional<double> DiskBenchmarkService::writePhase(BenchmarkFile& file, std::span<std::byte> buffer, std::int64_t budget,
                                                       const std::function<bool()>& isCancelled, const Progress& progress) const {
    const auto& limits = options_.limits;
    const double start = options_.now();
    double lastReport = start;
    std::int64_t written = 0;
    while (written < budget) {
        const double now = options_.now();
        // Checked between chunks only: a slow write runs to its end, and the flush after the loop
        // comes on top of the limit. Running out of time is a normal end, not a failure.
        if (now - start >= limits.maxSeconds) break;
        if (isCancelled && isCancelled()) return std::nullopt;
        const std::int64_t n = file.write(buffer);
        if (n <= 0) {
            OvraLog::app().error("Disk benchmark write failed after %{public}s bytes", {formatInt(written)});
            return std::nullopt;
        }
        // Each request is a full chunk, so the last one can pass the budget by less than one
        // chunk.
        written += n;
        const double after = options_.now();
        if (after - lastReport >= limits.reportInterval) {
            // The figure is the mean since the start of the phase, not the speed of the last
            // chunk.
            if (progress) progress(DiskBenchmarkPhase::writing(written / (after - start) / kMiB));
            lastReport = after;
        }
    }
    // The flush to the medium counts in the measured time; data that never landed gives no speed.
    if (!file.flush()) {
        OvraLog::app().error("Disk benchmark flush failed", {});
        return std::nullopt;
    }
    const double elapsed = options_.now() - start;
    // 10 GiB in 10 seconds gives 1024. The minimum time also keeps the division away from an
    // elapsed time near zero.
    if (written > 0 && elapsed > limits.minimumPhaseSeconds) return written / elapsed / kMiB;
    return std::nullopt;
}

// Works like writePhase from the start of the file, but has no byte budget: it ends at the end of
// the file or at the time limit, whichever comes first.
std::optional<double> DiskBenchmarkService::readPhase(BenchmarkFile& file, std::span<std::byte> buffer,
                                                      const std::function<bool()>& isCancelled, const Progress& progress) const {
    const auto& limits = options_.limits;
    if (!file.rewind()) return std::nullopt;
    const double start = options_.now();
    double lastReport = start;
    std::int64_t total = 0;
    while (options_.now() - start < limits.maxSeconds) {
        if (isCancelled && isCancelled()) return std::nullopt;
        const std::int64_t n = file.read(buffer);
        // Zero means end of file and keeps the speed measured so far; a negative count is a read
        // error and discards it.
        if (n == 0) break;
        if (n < 0) return std::nullopt;
        total += n;
        const double after = options_.now();
        if (after - lastReport >= limits.reportInterval) {
            if (progress) progress(DiskBenchmarkPhase::reading(total / (after - start) / kMiB));
            lastReport = after;
        }
    }
    const double elapsed = options_.now() - start;
    if (total > 0 && elapsed > limits.minimumPhaseSeconds) return total / elapsed / kMiB;
    return std::nullopt;
}

} // namespace ovra
