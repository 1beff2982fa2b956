/*
 * Creates the widget for a hardware route, choosing by the route's kind and handing over what that
 * page needs from the context.
 */
#include "features/hardware/HardwarePages.h"

#include "features/hardware/DiskBenchmarkPage.h"
#include "features/hardware/HardwarePage.h"
#include "features/hardware/HardwareSources.h"
#include "features/model/PageContext.h"
#include "features/shell/PageRoute.h"
#include "infrastructure/OvraEnvironment.h"
#include "infrastructure/monitoring/LiveMonitor.h"

namespace ovra {

// Returns null for a kind not handled here, or for the hardware page without an environment. The
// widget has no parent yet, so the caller takes ownership.
QWidget* makeHardwarePage(const PageRoute& route, const PageContext& context) {
    switch (route.kind) {
    case PageKind::hardware: {
        if (!context.env) return nullptr;
        auto env = context.env;
        // The environment is passed as keepAlive as well, so the monitor it hands out stays valid
        // while the page lives.
        return new HardwarePage(LiveHardwareSources::of(*env), &env->liveMonitor(), env);
    }
    case PageKind::diskBenchmark: return new DiskBenchmarkPage(route.device);
    default: return nullptr;
    }
}

} // namespace ovra
