// The GUI thread's share of one monitor tick, from the timer's call to the published values,
// over a synthetic /proc of 1,500 processes (copies of this machine's system-wide files plus
// generated /proc/<pid>/stat entries). The reported time is the GUI thread's own CPU time per
// tick (CLOCK_THREAD_CPUTIME_ID), so the sampling worker and the wait for it are not counted;
// "wall_us" is the wall time from the call to the publication.
//
//   BM_AppModelTick        the app model's tick as the app runs it (sampling lane)
//   BM_AppModelTickInline  the same tick with every read on the GUI thread, for comparison
//   BM_EngineTick          the live monitor alone, one tick
#include "domain/DefinitionsLibrary.h"
#include "features/model/AppModel.h"
#include "infrastructure/OvraEnvironment.h"
#include "infrastructure/monitoring/LiveMonitor.h"
#include "platform/settings/Defaults.h"

#include <QEventLoop>
#include <QGuiApplication>

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <time.h>

using namespace ovra;
namespace fs = std::filesystem;

namespace {

constexpr int processCount = 1500;

double threadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// A private folder with proc/ (this machine's system files and 1,500 synthetic processes),
// a home and a settings file; removed at exit.
struct Tree {
    fs::path root;
    Tree() {
        std::string tmpl = (fs::temp_directory_path() / "ovra-tick-bench.XXXXXX").string();
        if (!mkdtemp(tmpl.data())) std::abort();
        root = tmpl;
        fs::create_directories(root / "proc" / "net");
        fs::create_directories(root / "home");
        for (const char* f : {"stat", "meminfo", "diskstats", "loadavg", "uptime", "net/dev", "cpuinfo"}) {
            std::ifstream in(fs::path("/proc") / f);
            std::ofstream out(root / "proc" / f);
            out << in.rdbuf();
        }
        for (int pid = 1; pid <= processCount; ++pid) {
            const auto dir = root / "proc" / std::to_string(pid);
            fs::create_directory(dir);
            // Fields 1-24: pid (comm) state ppid pgrp session tty tpgid flags minflt cminflt
            // majflt cmajflt utime stime cutime cstime priority nice threads itreal starttime
            // vsize rss.
            std::ofstream(dir / "stat") << pid << " (worker-" << pid << ") S 1 " << pid << ' ' << pid
                                        << " 0 -1 4194304 100 0 0 0 " << pid * 7 << ' ' << pid % 97 << " 0 0 20 0 1 0 "
                                        << pid * 13 << " 10000000 " << (pid % 400) * 100
                                        << " 18446744073709551615 1 1 0 0 0 0 0 0 0 0 0 0 17 0 0 0 0 0 0\n";
            std::ofstream(dir / "statm") << "2441 " << (pid % 400) * 100 << " 300 10 0 200 0\n";
            std::ofstream(dir / "comm") << "worker-" << pid << "\n";
        }
    }
    ~Tree() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

Tree& tree() {
    static Tree t;
    return t;
}

LiveMetricsSampler::Options samplerOptions() {
    LiveMetricsSampler::Options o;
    o.root = tree().root;
    o.home = tree().root / "home";
    return o;
}

// The app model's machine over the synthetic tree: the live sampler and process sampler.
class TreeSources final : public MonitorSources {
public:
    SystemSnapshot sample() override { return sampler_.sample(); }
    MachineInfo machineInfo() override { return sampler_.machineInfo(); }
    std::optional<VolumeCapacity> homeCapacity() override {
        const auto space = volumeSpace(tree().root / "home");
        if (!space) return std::nullopt;
        return VolumeCapacity(space->total, space->free, space->available);
    }
    TopProcesses topProcesses(int top) override { return processes_.sample(top); }
    std::optional<CpuFrequencyPair> cpuFrequency() override { return std::nullopt; }
    DetailReading readDetail() override { return {}; }
    void recordHistory(const MetricsHistoryPoint& point, double now) override { history_.record(point, now); }
    void flushHistory() override { history_.flush(); }
    void notifyAlert(const std::string&, const std::string&, const std::string&) override {}

private:
    LiveMetricsSampler sampler_{samplerOptions()};
    ProcessSampler processes_{tree().root};
    MetricsHistoryStore history_{tree().root / "metrics-history.json"};
};

std::shared_ptr<OvraEnvironment> environment() {
    OvraEnvironment::Components components;
    components.defaults = std::make_shared<Defaults>(QString::fromStdString((tree().root / "Ovra.conf").string()));
    components.home = tree().root / "home";
    components.definitions = DefinitionsLibrary::bundled();
    components.metricsHistoryFile = tree().root / "env-history.json";
    components.historyDirectory = tree().root / "history";
    return std::make_shared<OvraEnvironment>(std::move(components));
}

// Runs ticks of `model` until the benchmark is done; each iteration's time is the GUI
// thread's CPU time from the call to the publication.
void runTicks(benchmark::State& state, AppModel& model) {
    double wall = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const double cpu0 = threadCpuSeconds();
        model.refreshMetrics();
        if (model.isSampling()) {
            QEventLoop loop;
            QObject::connect(&model, &AppModel::metricsChanged, &loop, &QEventLoop::quit);
            loop.exec();
        }
        const double cpu = threadCpuSeconds() - cpu0;
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(cpu);
    }
    state.counters["wall_us"] = benchmark::Counter(wall * 1e6 / static_cast<double>(state.iterations()));
    state.counters["processes"] = processCount;
}

void BM_AppModelTick(benchmark::State& state) {
    AppModel::Dependencies deps;
    deps.monitor = std::make_shared<TreeSources>();
    deps.fullDiskAccess = [] { return true; };
    AppModel model(environment(), std::move(deps));
    const auto processes = model.watchProcesses(); // as while a view lists them
    QEventLoop settle;
    while (model.isSampling()) settle.processEvents(QEventLoop::WaitForMoreEvents);
    runTicks(state, model);
}
BENCHMARK(BM_AppModelTick)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(300);

void BM_AppModelTickInline(benchmark::State& state) {
    AppModel::Dependencies deps;
    deps.monitor = std::make_shared<TreeSources>();
    deps.fullDiskAccess = [] { return true; };
    deps.runSample = [](const LiveMonitor::Step& step) { step()(); };
    AppModel model(environment(), std::move(deps));
    const auto processes = model.watchProcesses();
    runTicks(state, model);
}
BENCHMARK(BM_AppModelTickInline)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(300);

void BM_EngineTick(benchmark::State& state) {
    LiveMonitor engine(std::make_shared<TreeSources>());
    // No lease: the timer stays off, the ticks are driven below. The processes are read on
    // every tick, as while a view lists them.
    const auto processes = engine.watchProcesses();
    double wall = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const double cpu0 = threadCpuSeconds();
        engine.tick();
        QEventLoop loop;
        QObject::connect(&engine, &LiveMonitor::changed, &loop, &QEventLoop::quit);
        loop.exec();
        state.SetIterationTime(threadCpuSeconds() - cpu0);
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["wall_us"] = benchmark::Counter(wall * 1e6 / static_cast<double>(state.iterations()));
    state.counters["processes"] = processCount;
}
BENCHMARK(BM_EngineTick)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(300);

} // namespace

int main(int argc, char** argv) {
    std::string home = (fs::temp_directory_path() / "ovra-tick-home.XXXXXX").string();
    if (!mkdtemp(home.data())) return 1;
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    setenv("XDG_STATE_HOME", (home + "/.local/state").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    tree();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(home, ec);
    return 0;
}
