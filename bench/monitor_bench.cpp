// Cost of one full live sample and one process sample on this machine, and of a process
// sample over a synthetic /proc of 500 processes; the network view model's reading of each
// second (interface counters, with the addresses and link kinds every tenth second, and the
// Wi-Fi link) on this machine; one live sample over a synthetic laptop's thermal zones, power
// supplies and hwmon chips (this machine's /proc beside them).
#include "infrastructure/monitoring/LiveMetricsSampler.h"
#include "infrastructure/monitoring/ProcessSampler.h"
#include "infrastructure/network/NetworkInfoService.h"
#include "platform/network/WifiReader.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <time.h>

using namespace ovra;

static void BM_LiveSample(benchmark::State& state) {
    LiveMetricsSampler sampler;
    sampler.sample();
    for (auto _ : state) benchmark::DoNotOptimize(sampler.sample());
}
BENCHMARK(BM_LiveSample)->Unit(benchmark::kMicrosecond);

// A laptop's /sys/class as the live sample reads it: 10 thermal zones of 4 trip points each;
// mains, a battery and two USB-C sources with their usual attributes; 3 hwmon chips with 12
// temperatures and 2 fans. /proc is this machine's.
namespace {
void writeFile(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text << "\n";
}

void writeSyntheticLaptop(const std::filesystem::path& root) {
    std::filesystem::create_directories(root / "sys");
    std::filesystem::create_directory_symlink("/proc", root / "proc");
    const auto thermal = root / "sys/class/thermal";
    const char* tripTypes[] = {"active", "passive", "hot", "critical"};
    for (int z = 0; z < 10; ++z) {
        const auto zone = thermal / ("thermal_zone" + std::to_string(z));
        writeFile(zone / "temp", std::to_string(40000 + z * 1000));
        writeFile(zone / "type", "acpitz");
        for (int t = 0; t < 4; ++t) {
            writeFile(zone / ("trip_point_" + std::to_string(t) + "_type"), tripTypes[t]);
            writeFile(zone / ("trip_point_" + std::to_string(t) + "_temp"), std::to_string(70000 + t * 10000));
        }
    }
    const auto power = root / "sys/class/power_supply";
    writeFile(power / "AC/type", "Mains");
    writeFile(power / "AC/online", "1");
    const std::pair<const char*, const char*> battery[] = {
        {"type", "Battery"},          {"status", "Charging"},
        {"capacity", "57"},           {"energy_now", "29241000"},
        {"energy_full", "51300000"},  {"energy_full_design", "57000000"},
        {"voltage_now", "16500000"},  {"voltage_min_design", "15400000"},
        {"power_now", "12000000"},    {"current_now", "727000"},
        {"cycle_count", "212"},       {"serial_number", "1234"},
        {"technology", "Li-poly"},    {"manufacturer", "SMP"},
        {"model_name", "5B10W13975"},
    };
    for (const auto& [file, text] : battery) writeFile(power / "BAT0" / file, text);
    for (int i = 1; i <= 2; ++i) {
        const auto usb = power / ("ucsi-source-psy-USBC000:00" + std::to_string(i));
        writeFile(usb / "type", "USB");
        writeFile(usb / "online", i == 1 ? "1" : "0");
        writeFile(usb / "voltage_now", "5000000");
        writeFile(usb / "current_max", "3000000");
        writeFile(usb / "usb_type", "[C] PD PD_PPS");
    }
    const auto hwmon = root / "sys/class/hwmon";
    const std::pair<const char*, int> chips[] = {{"coretemp", 7}, {"thinkpad", 3}, {"nvme", 2}};
    int chip = 0;
    for (const auto& [name, temps] : chips) {
        const auto dir = hwmon / ("hwmon" + std::to_string(chip++));
        writeFile(dir / "name", name);
        for (int t = 1; t <= temps; ++t) {
            writeFile(dir / ("temp" + std::to_string(t) + "_input"), std::to_string(45000 + t * 500));
            writeFile(dir / ("temp" + std::to_string(t) + "_label"), "Core " + std::to_string(t));
        }
        if (std::string(name) == "thinkpad")
            for (int f = 1; f <= 2; ++f) {
                const std::string fan = "fan" + std::to_string(f);
                writeFile(dir / (fan + "_input"), "2600");
                writeFile(dir / (fan + "_min"), "1200");
                writeFile(dir / (fan + "_max"), "6000");
                writeFile(dir / (fan + "_target"), "2500");
            }
    }
}
// A new folder below the temporary folder; none, and the benchmark skipped, when it cannot be made.
std::optional<std::filesystem::path> temporaryFolder(benchmark::State& state) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "ovra-bench.XXXXXX").string();
    if (!mkdtemp(tmpl.data())) {
        state.SkipWithError("no temporary folder");
        return std::nullopt;
    }
    return std::filesystem::path(tmpl);
}
} // namespace

// One reading a second, the clock moving on a second each time, so the listings every 30 s
// count in their share.
static void BM_LiveSampleSyntheticLaptop(benchmark::State& state) {
    const auto made = temporaryFolder(state);
    if (!made) return;
    const std::filesystem::path& root = *made;
    writeSyntheticLaptop(root);
    {
        auto now = std::chrono::steady_clock::now();
        LiveMetricsSampler::Options options;
        options.root = root;
        options.home = root;
        options.clock = [&now] { return now; };
        LiveMetricsSampler sampler(options);
        sampler.sample();
        for (auto _ : state) {
            now += std::chrono::seconds(1);
            benchmark::DoNotOptimize(sampler.sample());
        }
    }
    std::filesystem::remove_all(root);
}
BENCHMARK(BM_LiveSampleSyntheticLaptop)->Unit(benchmark::kMicrosecond);

static void BM_ProcessSampleRealProc(benchmark::State& state) {
    ProcessSampler sampler;
    sampler.sample(6);
    for (auto _ : state) benchmark::DoNotOptimize(sampler.sample(6));
}
BENCHMARK(BM_ProcessSampleRealProc)->Unit(benchmark::kMillisecond);

static void BM_ProcessSample500(benchmark::State& state) {
    const auto made = temporaryFolder(state);
    if (!made) return;
    const std::filesystem::path& root = *made;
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
template <typename F>
void coldly(benchmark::State& state, F&& reading) {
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
