// One Wi-Fi reading a second, as the monitor page takes them, against NetworkManager played on a
// private bus: a desktop's four devices (loopback, wired, Wi-Fi joined to an access point, the
// Wi-Fi peer-to-peer device). The clock given to the reader moves one second a reading, so the
// device searches come at their real rate. The reported time is the reading thread's own CPU time
// (CLOCK_THREAD_CPUTIME_ID); the counters per reading:
//
//   calls       calls NetworkManager answered
//   process_us  CPU of the whole process: the reading thread, Qt's bus thread and the fake's
//               serving thread (the last stands for NetworkManager's own work)
//   daemon_us   CPU of the bus daemon
//
//   BM_WifiReadJoined   the device joined: the reading as the page takes it
//   BM_WifiReadAbsent   no NetworkManager on the bus: /proc/net/wireless answers
#include "network/FakeNetworkManager.h"
#include "platform/network/WifiReader.h"
#include "testkit/TempDir.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>
#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <time.h>
#include <unistd.h>

using namespace ovra;
using namespace std::chrono_literals;

namespace {

double cpuMicroseconds(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return static_cast<double>(ts.tv_sec) * 1e6 + static_cast<double>(ts.tv_nsec) / 1e3;
}

// User and system time of another process, from /proc/<pid>/stat.
double processCpuMicroseconds(qint64 pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    const std::string stat((std::istreambuf_iterator<char>(file)), {});
    const auto close = stat.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i)
        if (i >= 14) ticks += std::stod(field);
    return ticks * 1e6 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

void readEachSecond(benchmark::State& state, bool served) {
    test::TempDir root;
    root.write("proc/net/wireless", "Inter-| sta-|   Quality        |   Discarded packets               | Missed | WE\n"
                                    " face | tus | link level noise |  nwid  crypt   frag  retry   misc | beacon | 22\n"
                                    "wlp2s0: 0000   54.  -55.  -256        0      0      0      0      0        0\n");
    test::FakeNetworkManager nm;
    test::PrivateSessionBus bus;
    if (bus.address().empty()) {
        state.SkipWithError("no dbus-daemon");
        return;
    }
    nm.addDevice(1, 32, "lo");
    nm.addDevice(2, 1, "enp3s0");
    const QString wifi = nm.addDevice(3, 2, "wlp2s0");
    nm.addDevice(4, 30, "p2p-dev-wlp2s0");
    nm.join(wifi, 1,
            {{"Ssid", QByteArray("Home")},
             {"HwAddress", QStringLiteral("AA:BB:CC:DD:EE:01")},
             {"Strength", QVariant::fromValue(std::uint8_t{65})},
             {"Frequency", 5180u},
             {"Flags", 1u},
             {"WpaFlags", 0u},
             {"RsnFlags", 0x188u}},
            866700);
    if (served && !nm.serveOn(bus)) {
        state.SkipWithError("the fake could not be served");
        return;
    }
    auto now = std::chrono::steady_clock::time_point{} + 1h;
    LinuxWifiReader reader(root.path(), test::kNetworkManagerService, bus.address(), [&] { return now; });
    benchmark::DoNotOptimize(reader.read());
    nm.takeCalls();

    const double process0 = cpuMicroseconds(CLOCK_PROCESS_CPUTIME_ID);
    const double daemon0 = processCpuMicroseconds(bus.daemonPid());
    for (auto _ : state) {
        now += 1s;
        const double before = cpuMicroseconds(CLOCK_THREAD_CPUTIME_ID);
        benchmark::DoNotOptimize(reader.read());
        state.SetIterationTime((cpuMicroseconds(CLOCK_THREAD_CPUTIME_ID) - before) / 1e6);
    }
    const auto per = benchmark::Counter::kAvgIterations;
    state.counters["calls"] = benchmark::Counter(static_cast<double>(nm.takeCalls().size()), per);
    state.counters["process_us"] = benchmark::Counter(cpuMicroseconds(CLOCK_PROCESS_CPUTIME_ID) - process0, per);
    state.counters["daemon_us"] = benchmark::Counter(processCpuMicroseconds(bus.daemonPid()) - daemon0, per);
}

} // namespace

static void BM_WifiReadJoined(benchmark::State& state) { readEachSecond(state, true); }
BENCHMARK(BM_WifiReadJoined)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(600);

static void BM_WifiReadAbsent(benchmark::State& state) { readEachSecond(state, false); }
BENCHMARK(BM_WifiReadAbsent)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(600);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
