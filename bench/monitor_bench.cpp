// Cost of one full live sample and one process sample on this machine, and of a process
// sample over a synthetic /proc of 500 processes.
#include "infrastructure/monitoring/LiveMetricsSampler.h"
#include "infrastructure/monitoring/ProcessSampler.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

using namespace ovra;

static void BM_LiveSample(benchmark::State& state) {
    LiveMetricsSampler sampler;
    sampler.sample();
    for (auto _ : state) benchmark::DoNotOptimize(sampler.sample());
}
BENCHMARK(BM_LiveSample)->Unit(benchmark::kMicrosecond);

static void BM_ProcessSampleRealProc(benchmark::State& state) {
    ProcessSampler sampler;
    sampler.sample(6);
    for (auto _ : state) benchmark::DoNotOptimize(sampler.sample(6));
}
BENCHMARK(BM_ProcessSampleRealProc)->Unit(benchmark::kMillisecond);

static void BM_ProcessSample500(benchmark::State& state) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "ovra-bench.XXXXXX").string();
    if (!mkdtemp(tmpl.data())) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::filesystem::path root = tmpl;
    for (int pid = 1; pid <= 500; ++pid) {
        const auto dir = root / "proc" / std::to_string(pid);
        std::filesystem::create_directories(dir);
        std::ofstream(dir / "stat") << pid << " (proc " << pid << ") S 1 1 1 0 -1 0 0 0 0 0 " << pid * 7 << " " << pid
                                    << " 0 0 20 0 1 0 0 0 0";
        std::ofstream(dir / "statm") << "1000 " << pid * 10 << " 0 0 0 0 0\n";
        std::ofstream(dir / "comm") << "proc" << pid << "\n";
    }
    ProcessSampler sampler(root);
    sampler.sample(6);
    for (auto _ : state) benchmark::DoNotOptimize(sampler.sample(6));
    std::filesystem::remove_all(root);
}
BENCHMARK(BM_ProcessSample500)->Unit(benchmark::kMillisecond);
