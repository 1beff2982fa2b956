/*
 * Maps three page kinds to the functions that build them; another kind gives null, so the caller
 * has to test the result before using it.
 */
#include "features/apps/AppsPages.h"

#include "features/apps/AppUpdaterPage.h"
#include "features/apps/OptimizationPage.h"
#include "features/apps/UninstallerPage.h"
#include "features/model/PageContext.h"
#include "features/shell/PageRoute.h"

namespace ovra {

QWidget* makeAppsPage(const PageRoute& route, const PageContext& context) {
    switch (route.kind) {
    case PageKind::uninstaller: return makeUninstallerPage(context);
    case PageKind::appUpdater: return makeAppUpdaterPage(context);
    case PageKind::optimization: return makeOptimizationPage(context);
    default: return nullptr;
    }
}

} // namespace ovra
