// Measures what the monitor page costs while it is open and idle: the process's CPU time (all
// threads) over a wall-clock window, per tab, with the real machine behind it. The network
// probes go to this machine only (loopback endpoints in a private settings file).
//
//   monitor_page_idle [seconds per tab, default 20]
#include "features/model/PageContext.h"
#include "features/monitor/MonitorPages.h"
#include "features/monitor/MonitorTab.h"
#include "features/monitor/MonitorView.h"
#include "features/shell/PageRoute.h"
#include "infrastructure/OvraEnvironment.h"
#include "infrastructure/monitoring/LiveMonitor.h"
#include "infrastructure/network/NetworkEndpoints.h"
#include "platform/settings/Defaults.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/resource.h>

using namespace ovra;

namespace {

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void idle(double seconds) {
    QEventLoop loop;
    QTimer::singleShot(static_cast<int>(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
}

// Percent of one core spent while the event loop idles for `seconds`.
double measure(double seconds) {
    const double cpu0 = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    idle(seconds);
    return 100.0 * (cpuSeconds() - cpu0) / (static_cast<double>(wall.nsecsElapsed()) / 1e9);
}

} // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::max(2.0, std::atof(argv[1])) : 20.0;
    std::string home = (std::filesystem::temp_directory_path() / "ovra-idle.XXXXXX").string();
    if (!mkdtemp(home.data())) return 1;
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    setenv("XDG_STATE_HOME", (home + "/.local/state").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    {
        auto defaults = Defaults::openUserDefaults();
        defaults->setValue(QString::fromLatin1(NetworkEndpoints::pingHostKey), QStringLiteral("127.0.0.1"));
        defaults->setValue(QString::fromLatin1(NetworkEndpoints::publicIPURLKey), QStringLiteral("http://127.0.0.1:9/"));
        defaults->sync();
    }
    auto env = OvraEnvironment::live();
    PageContext context{env, env->defaults(), nullptr};

    std::printf("%-28s %8s\n", "state", "% core");
    std::printf("%-28s %8.2f\n", "nothing shown", measure(seconds / 2));
    auto lease = env->liveMonitor().lease();
    idle(2);
    std::printf("%-28s %8.2f\n", "engine alone (1 s ticks)", measure(seconds));
    lease.reset();

    PageRoute route;
    route.kind = PageKind::monitor;
    QWidget* page = makeMonitorPage(route, context);
    auto* view = static_cast<MonitorView*>(page);
    page->resize(920, 900);
    page->show();
    for (const auto tab : MonitorTabInfo::allCases) {
        view->model().setTab(tab);
        idle(3); // warm-up: first paints, caches, the first slow probe
        const auto raw = MonitorTabInfo::rawValue(tab);
        std::printf("%-28s %8.2f\n", ("page, tab " + std::string(raw)).c_str(), measure(seconds));
        std::fflush(stdout);
    }
    delete page;
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
    return 0;
}
