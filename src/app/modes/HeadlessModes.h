#pragma once
// The command-line modes that do one job without a display and end the process with a status.
#include "domain/ScanResult.h"
#include "domain/ScannerModule.h"
#include "infrastructure/hardware/DiskBenchmarkService.h"

#include <memory>
#include <ostream>
#include <string>

namespace ovra {

struct HeadlessModes {
    // Runs the benchmark on the "selftest" device: progress rates to `err`, the outcome to
    // `out`. 0 when a result came back, 1 otherwise.
    static int runDiskBench(DiskBenchmarkService& service, std::ostream& out, std::ostream& err);
    // The benchmark over the user's folders; "OVRA_DISKBENCH_LIMITS" ("maxBytes=…,maxSeconds=…",
    // also chunkBytes, safetyMargin, minimumBudget, minimumPhaseSeconds) narrows its limits.
    static std::unique_ptr<DiskBenchmarkService> makeDiskBenchmark();

    // Runs the scanner on a worker thread and prints its report to `out`. 0 after a scan that
    // returned a result; 1, with the error on `err`, after a failed one.
    static int runDeepScan(ScannerModule& scanner, std::ostream& out, std::ostream& err);
    static std::string deepScanReport(double seconds, const std::string& lastMessage, const ScanResult& result);

    // A rate as a whole number truncated toward zero; 0 for a value that is not finite.
    static std::string wholeRate(double mbps);
};

} // namespace ovra
