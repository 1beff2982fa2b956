// Cost of one full live sample and one process sample on this machine, and of a process
// sample over a synthetic /proc of 500 processes; the network view model's reading of each
// second (interface counters, with the addresses and link kinds every tenth second, and the
// Wi-Fi link) on this machine.
#include "infrastructure/monitoring/LiveMetricsSampler.h"
#include "infrastructure/monitoring/ProcessSampler.h"
#include "infrastructure/network/NetworkInfoService.h"

#include "platform/network/WifiReader.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <thread>
#include <time.h>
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

static void BM_NetworkSecond(benchmark::State& state) {
    auto now = std::chrono::steady_clock::now();
    NetworkInfoService service(NetworkEndpoints{}, NetworkSources::system(), [&] { return now; });
    service.interfaces();
    for (auto _ : state) {
        now += std::chrono::seconds(1);
        benchmark::DoNotOptimize(service.interfaces());
        benchmark::DoNotOptimize(service.wifi());
    }
}
BENCHMARK(BM_NetworkSecond)->Unit(benchmark::kMicrosecond);

static void BM_NetworkCountersOnly(benchmark::State& state) {
    NetworkInfoService service(NetworkEndpoints{}, NetworkSources::system());
    service.interfaces();
    for (auto _ : state) benchmark::DoNotOptimize(service.interfaces());
}
BENCHMARK(BM_NetworkCountersOnly)->Unit(benchmark::kMicrosecond);

static void BM_WifiRead(benchmark::State& state) {
    LinuxWifiReader reader;
    for (auto _ : state) benchmark::DoNotOptimize(reader.read());
}
BENCHMARK(BM_WifiRead)->Unit(benchmark::kMicrosecond);

// The same readings one at a time with a pause between them, as the app takes them: caches
// and predictors cold, as once a second. Thread CPU time per reading.
namespace {
double threadCpuMicroseconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e6 + static_cast<double>(ts.tv_nsec) / 1e3;
}
template <typename F> void coldly(benchmark::State& state, F&& reading) {
    for (auto _ : state) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const double before = threadCpuMicroseconds();
        reading();
        state.SetIterationTime((threadCpuMicroseconds() - before) / 1e6);
    }
}
} // namespace

static void BM_ColdLiveSample(benchmark::State& state) {
    LiveMetricsSampler sampler;
    sampler.sample();
    coldly(state, [&] { benchmark::DoNotOptimize(sampler.sample()); });
}
BENCHMARK(BM_ColdLiveSample)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(30);

static void BM_ColdProcessSample(benchmark::State& state) {
    ProcessSampler sampler;
    sampler.sample(6);
    coldly(state, [&] { benchmark::DoNotOptimize(sampler.sample(6)); });
}
BENCHMARK(BM_ColdProcessSample)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(30);

static void BM_ColdNetworkSecond(benchmark::State& state) {
    auto now = std::chrono::steady_clock::now();
    NetworkInfoService service(NetworkEndpoints{}, NetworkSources::system(), [&] { return now; });
    service.interfaces();
    coldly(state, [&] {
        now += std::chrono::seconds(1);
        benchmark::DoNotOptimize(service.interfaces());
        benchmark::DoNotOptimize(service.wifi());
    });
}
BENCHMARK(BM_ColdNetworkSecond)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(30);
