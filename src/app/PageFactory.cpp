/*
 * Picks the screen family for a route by its kind alone and passes route and context on unchanged.
 * Several kinds share one maker, so the route goes along for the family to tell them apart. The
 * caller gets either the family's page or the placeholder.
 */
#include "app/PageFactory.h"

#include "features/apps/AppsPages.h"
#include "features/cleaning/CleaningPages.h"
#include "features/files/FilesPages.h"
#include "features/hardware/HardwarePages.h"
#include "features/model/PageContext.h"
#include "features/monitor/MonitorPages.h"
#include "features/settings/SettingsPages.h"
#include "features/shell/DetailView.h"
#include "features/shell/PageRoute.h"
#include "features/spacemap/SpaceMapPages.h"
#include "features/system/SystemPages.h"

namespace ovra {

QWidget* buildPage(const PageRoute& route, const PageContext& context) {
    QWidget* page = nullptr;
    // Without a default case a compiler can warn when a new kind is not listed; at run time such a
    // kind leaves the page null.
    switch (route.kind) {
    case PageKind::smartScan:
    case PageKind::moduleScan:
    case PageKind::duplicates:
    case PageKind::similarImages: page = makeCleaningPage(route, context); break;
    case PageKind::spaceMap: page = makeSpaceMapPage(route, context); break;
    case PageKind::shredder: page = makeFilesPage(route, context); break;
    case PageKind::uninstaller:
    case PageKind::appUpdater:
    case PageKind::optimization: page = makeAppsPage(route, context); break;
    case PageKind::maintenance: page = makeSystemPage(route, context); break;
    case PageKind::diskBenchmark:
    case PageKind::hardware: page = makeHardwarePage(route, context); break;
    case PageKind::monitor: page = makeMonitorPage(route, context); break;
    case PageKind::settings: page = makeSettingsPage(route, context); break;
    }
    // A null from a family's maker ends here too, so no null page comes from the makers.
    return page ? page : DetailView::placeholderPage(route, context);
}

} // namespace ovra
