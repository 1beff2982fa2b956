// On this machine: the overview's CPU and memory gauges agree with /proc/stat and /proc/meminfo
// read around the same engine sample. The test waits for the engine's own half-second tick.
#include "features/monitor/EngineState.h"
#include "features/monitor/MonitorCards.h"
#include "infrastructure/monitoring/LiveMonitor.h"
#include "testkit/SnapshotSources.h"

#include <QSignalSpy>

#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <string>

using namespace ovra;

namespace {

struct CpuLine {
    double busy = 0, total = 0;
};

// The machine-wide line as `top` counts it: idle and iowait are idle, everything else busy.
std::optional<CpuLine> readStat() {
    std::ifstream in("/proc/stat");
    std::string label;
    if (!(in >> label) || label != "cpu") return std::nullopt;
    double v[8] = {};
    for (double& x : v)
        if (!(in >> x)) return std::nullopt;
    const double idle = v[3] + v[4];
    const double busy = v[0] + v[1] + v[2] + v[5] + v[6] + v[7];
    return CpuLine{busy, busy + idle};
}

// Used memory as `free` shows it: total less what is available.
std::optional<double> readMemoryUsedFraction() {
    std::ifstream in("/proc/meminfo");
    std::map<std::string, double> kb;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        std::string key;
        double value = 0;
        if (ls >> key >> value) kb[key] = value;
    }
    const double total = kb["MemTotal:"];
    if (total <= 0) return std::nullopt;
    if (!kb.count("MemAvailable:")) return std::nullopt;
    const double used = total - kb["MemAvailable:"];
    return used / total;
}

// This machine's snapshots, read as the app reads them.
class MachineSnapshots : public test::SnapshotSources {
public:
    SystemSnapshot sample() override { return live_.sample(); }

private:
    LiveMetricsSampler live_;
};

double percentOf(const QString& text) {
    EXPECT_TRUE(text.endsWith(QLatin1Char('%'))) << text.toStdString();
    return text.chopped(1).toDouble();
}

} // namespace

TEST(MonitorLive, OverviewGaugesMatchProcWithinFivePoints) {
    if (!readStat() || !readMemoryUsedFraction()) GTEST_SKIP() << "no /proc/stat or /proc/meminfo";
    LiveMonitor engine(std::make_shared<MachineSnapshots>());
    QSignalSpy spy(&engine, &LiveMonitor::changed);
    auto lease = engine.lease(0.5); // samples at once: the baseline
    ASSERT_TRUE(spy.wait(10'000));
    const auto before = readStat();
    ASSERT_TRUE(spy.wait(10'000)); // the timer's sample half a second later
    const auto after = readStat();
    const auto memory = readMemoryUsedFraction();
    lease.reset();
    ASSERT_TRUE(before && after && memory);

    const auto overview = overviewData(EngineState::of(engine), std::nullopt);
    const double total = after->total - before->total;
    ASSERT_GT(total, 0);
    const double expectedCPU = 100.0 * (after->busy - before->busy) / total;
    EXPECT_NEAR(percentOf(overview.gauges[0].valueText), expectedCPU, 5.0);
    EXPECT_NEAR(percentOf(overview.gauges[1].valueText), 100.0 * *memory, 5.0);
}
