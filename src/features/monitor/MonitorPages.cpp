/*
 * Builds the monitor page for a monitor route, opened on the overview tab; null for another route
 * or without an env.
 */
#include "features/monitor/MonitorPages.h"

#include "features/model/PageContext.h"
#include "features/monitor/MonitorView.h"
#include "features/shell/PageRoute.h"

namespace ovra {

QWidget* makeMonitorPage(const PageRoute& route, const PageContext& context) {
    if (route.kind != PageKind::monitor || !context.env) return nullptr;
    return new MonitorView(MonitorServices::of(context), MonitorTab::overview);
}

} // namespace ovra
