#pragma once
// Sequential write and read speed of a disk-backed folder's volume, with a stored history.
#include "infrastructure/hardware/DiskBenchmarkHistoryStore.h"
#include "infrastructure/hardware/DiskBenchmarkResult.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ovra {

class BenchmarkFile;
class DiskBenchmarkIo;

struct DiskBenchmarkLimits {
    std::int64_t chunkBytes = 33'554'432;       // every write and read request
    std::int64_t maxBytes = 10'737'418'240;     // cap of the write budget
    double maxSeconds = 15.0;                   // per phase
    std::int64_t safetyMargin = 4'294'967'296;  // free space left untouched
    std::int64_t minimumBudget = 1'073'741'824; // smaller budgets fail the run
    double reportInterval = 0.1;                // seconds between progress reports
    double minimumPhaseSeconds = 0.2;           // shorter phases give no speed
};

class DiskBenchmarkService {
public:
    static constexpr std::int64_t chunkBytes = DiskBenchmarkLimits{}.chunkBytes;
    static constexpr std::int64_t maxBytes = DiskBenchmarkLimits{}.maxBytes;
    static constexpr double maxSeconds = DiskBenchmarkLimits{}.maxSeconds;
    static constexpr std::int64_t safetyMargin = DiskBenchmarkLimits{}.safetyMargin;

    struct Options {
        std::filesystem::path dataDir; // holds "disk-benchmarks.json" and the run lock
        // The first disk-backed one where the test file can be made is measured.
        std::vector<std::filesystem::path> testFolders;
        std::shared_ptr<DiskBenchmarkIo> io;
        DiskBenchmarkLimits limits;
        std::function<double()> now; // monotonic seconds
    };

    // The user's data folder, the temporary folders (TMPDIR, /tmp, /var/tmp, then the cache
    // folder) and the real file system.
    DiskBenchmarkService();
    // The user's data folder and the disk-backed test folders of this machine.
    static Options defaultOptions();
    explicit DiskBenchmarkService(Options options);

    static std::optional<std::int64_t> targetBytes(std::int64_t freeBytes, const DiskBenchmarkLimits& limits = {});

    // Blocks the calling thread; both callbacks are called on it. Nothing when the run failed,
    // was stopped, or another run (in this or another process) is under way.
    std::optional<DiskBenchmarkResult> run(const std::string& device, const std::function<bool()>& isCancelled,
                                           const std::function<void(const DiskBenchmarkPhase&)>& progress);

    std::vector<DiskBenchmarkResult> history() const { return store_.history(); }
    void append(const DiskBenchmarkResult& result) { store_.append(result); }
    void clearHistory() { store_.clear(); }

    const std::filesystem::path& historyURL() const { return store_.file(); }
    std::filesystem::path lockFile() const;

private:
    using Progress = std::function<void(const DiskBenchmarkPhase&)>;
    // The disk-backed test folders, in order.
    std::vector<std::filesystem::path> candidateFolders() const;
    std::optional<double> writePhase(BenchmarkFile& file, std::span<std::byte> buffer, std::int64_t budget,
                                     const std::function<bool()>& isCancelled, const Progress& progress) const;
    std::optional<double> readPhase(BenchmarkFile& file, std::span<std::byte> buffer, const std::function<bool()>& isCancelled,
                                    const Progress& progress) const;

    Options options_;
    DiskBenchmarkHistoryStore store_;
};

} // namespace ovra
