#pragma once
// An app model over a temporary settings file, a fake machine and a hand-driven clock.
#include "design/locale/OLocale.h"
#include "design/locale/StringSettings.h"
#include "features/model/AppModel.h"
#include "infrastructure/OvraEnvironment.h"
#include "infrastructure/network/NetworkEndpoints.h"
#include "platform/settings/Defaults.h"
#include "testkit/TempDir.h"

#include <QCoreApplication>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace ovra::test {

class FakeMonitorSources : public MonitorSources {
public:
    SystemSnapshot next; // what sample() answers
    std::optional<VolumeCapacity> capacity = VolumeCapacity(1000, 400, 400);
    DetailReading detail;
    std::optional<CpuFrequencyPair> frequency; // what cpuFrequency() answers
    int samples = 0, macInfoCalls = 0, detailReads = 0, flushes = 0, frequencyCalls = 0, processReads = 0;
    std::thread::id sampledOn;      // the thread of the latest sample()
    std::function<void()> onSample; // runs inside sample(), on the sampling thread
    std::vector<MetricsHistoryPoint> recorded;
    std::vector<std::string> alerts; // identifiers notified

    SystemSnapshot sample() override {
        ++samples;
        sampledOn = std::this_thread::get_id();
        if (onSample) onSample();
        return next;
    }
    MachineInfo machineInfo() override {
        ++macInfoCalls;
        MachineInfo m;
        m.model = "Fixture";
        return m;
    }
    std::optional<VolumeCapacity> homeCapacity() override { return capacity; }
    TopProcesses topProcesses(int top) override {
        // Each process is named after the reading that listed it: "p<i> #<reading>".
        const std::string reading = " #" + std::to_string(++processReads);
        TopProcesses t;
        for (int i = 0; i < top + 2; ++i) t.byCPU.push_back({i, "p" + std::to_string(i) + reading, 10.0 - i, 100});
        t.byCPU.resize(static_cast<std::size_t>(top));
        t.byMemory = t.byCPU;
        return t;
    }
    std::optional<CpuFrequencyPair> cpuFrequency() override {
        ++frequencyCalls;
        return frequency;
    }
    DetailReading readDetail() override {
        ++detailReads;
        return detail;
    }
    void recordHistory(const MetricsHistoryPoint& p, double) override { recorded.push_back(p); }
    void flushHistory() override { ++flushes; }
    void notifyAlert(const std::string&, const std::string&, const std::string& identifier) override {
        alerts.push_back(identifier);
    }
};

class AppModelFixture {
public:
    TempDir dir;
    // No settle time: the tests write the file whole before they read it again.
    std::shared_ptr<Defaults> defaults =
        std::make_shared<Defaults>(QString::fromStdString((dir / "Ovra.conf").string()), std::chrono::milliseconds(0));
    std::shared_ptr<FakeMonitorSources> machine = std::make_shared<FakeMonitorSources>();
    std::deque<std::function<void()>> detailJobs;
    // How ticks sample the machine: at once on the calling thread (the default here, so a
    // refreshMetrics() call has published when it returns), or held until the test runs it.
    LiveMonitor::Lane runSample = [](const LiveMonitor::Step& step) { step()(); };
    AppModel::Clock::time_point now{std::chrono::seconds(1000)};
    double wallNow = 1'700'000'000.0;
    bool fullDiskAccess = false;
    int settingsOpened = 0; // how often the interface asked to open the access settings
    // Handed to the environment when set: the feed session and the app's bundle information.
    std::shared_ptr<HttpFetcher> feedSession;
    std::optional<PlistValue> bundleInfo;

    AppModelFixture() {
        OLocale::setSettings(makeStringSettings(defaults));
        OLocale::setCurrent(OLang::system);
        defaults->remove(QString::fromUtf8(OLocale::settingsKey.data(), OLocale::settingsKey.size()));
        // Pages that probe the network (the monitor page) stay on this machine.
        defaults->setValue(QString::fromLatin1(NetworkEndpoints::pingHostKey), QStringLiteral("127.0.0.1"));
        defaults->setValue(QString::fromLatin1(NetworkEndpoints::publicIPURLKey), QStringLiteral("http://127.0.0.1:9/"));
    }
    ~AppModelFixture() {
        OLocale::setSettings(nullptr);
        OLocale::setCurrent(OLang::system);
    }

    // The machine the environment's own readers see (hardware page, sensors, adapters): a
    // fixed tree, so a window looks the same on every host. The processor name is one of the
    // longest real ones.
    TempDir machineRoot;
    std::string cpuName = "Intel(R) Core(TM) i7-1165G7 @ 2.80GHz";
    std::string productName; // empty: no model name, the generic one is shown

    void writeMachine() const {
        std::string cpuinfo;
        for (int i = 0; i < 8; ++i)
            cpuinfo += "processor\t: " + std::to_string(i) + "\nvendor_id\t: GenuineIntel\nmodel name\t: " + cpuName + "\n\n";
        machineRoot.write("proc/cpuinfo", cpuinfo);
        machineRoot.write("proc/meminfo",
                          "MemTotal:       25165824 kB\nMemFree:        12000000 kB\n"
                          "MemAvailable:   18000000 kB\nSwapTotal:             0 kB\nSwapFree:              0 kB\n");
        machineRoot.write("proc/uptime", "93784.00 180000.00\n");
        machineRoot.write("proc/stat", "cpu 100 0 100 800 0 0 0 0 0 0\n");
        machineRoot.write("proc/net/dev", "Inter-|   Receive\n face |bytes\n");
        machineRoot.write("sys/devices/system/cpu/online", "0-7\n");
        if (!productName.empty()) machineRoot.write("sys/class/dmi/id/product_name", productName + "\n");
        machineRoot.mkdir("sys/class/net");
        machineRoot.mkdir("sys/class/hwmon");
    }

    std::shared_ptr<OvraEnvironment> environment() {
        writeMachine();
        OvraEnvironment::Components components;
        components.defaults = defaults;
        components.home = dir.path();
        components.systemRoot = machineRoot.path();
        components.networkSources = NetworkSources::system(machineRoot.path());
        components.networkSources->addresses = [] { return std::vector<InterfaceAddressEntry>{}; };
        components.definitions = DefinitionsLibrary::bundled();
        components.feedSession = feedSession;
        components.bundleInfo = bundleInfo;
        return std::make_shared<OvraEnvironment>(std::move(components));
    }

    std::unique_ptr<AppModel> makeModel(QStringList arguments = {}) {
        AppModel::Dependencies deps;
        deps.arguments = std::move(arguments);
        deps.monitor = machine;
        deps.runDetail = [this](LiveMonitor::Step step) { detailJobs.push_back([step = std::move(step)] { step()(); }); };
        deps.runSample = runSample;
        deps.clock = [this] { return now; };
        deps.wallClock = [this] { return wallNow; };
        deps.fullDiskAccess = [this] { return fullDiskAccess; };
        deps.openFullDiskAccessSettings = [this] { ++settingsOpened; };
        return std::make_unique<AppModel>(environment(), std::move(deps));
    }

    // Runs the queued detail reads and delivers their results to the model.
    void runDetailJobs() {
        while (!detailJobs.empty()) {
            auto job = std::move(detailJobs.front());
            detailJobs.pop_front();
            job();
        }
        QCoreApplication::processEvents();
    }

    QString stored(const char* key) const { return defaults->stringValue(QString::fromUtf8(key)); }
    bool has(const char* key) const { return defaults->contains(QString::fromUtf8(key)); }
};

} // namespace ovra::test
