#pragma once
#include "common/Dates.h"
#include "common/Uuid.h"

#include <optional>
#include <string>

namespace ovra {

// One finished benchmark. Speeds are in MB/s of 1,048,576 bytes.
struct DiskBenchmarkResult {
    Uuid id;
    WallTime date;
    double readMBps = 0;
    double writeMBps = 0;
    std::string device; // the caller's label only; it does not choose the disk measured

    friend bool operator==(const DiskBenchmarkResult&, const DiskBenchmarkResult&) = default;
};

// The progress of a run as its callback receives it.
struct DiskBenchmarkPhase {
    enum class Kind { idle, writing, reading, done, failed };

    Kind kind = Kind::idle;
    double currentMBps = 0;                    // writing and reading
    std::optional<DiskBenchmarkResult> result; // done

    static DiskBenchmarkPhase idle() { return {}; }
    static DiskBenchmarkPhase writing(double mbps) { return {Kind::writing, mbps, std::nullopt}; }
    static DiskBenchmarkPhase reading(double mbps) { return {Kind::reading, mbps, std::nullopt}; }
    static DiskBenchmarkPhase done(DiskBenchmarkResult r) { return {Kind::done, 0, std::move(r)}; }
    static DiskBenchmarkPhase failed() { return {Kind::failed, 0, std::nullopt}; }

    friend bool operator==(const DiskBenchmarkPhase&, const DiskBenchmarkPhase&) = default;
};

} // namespace ovra
