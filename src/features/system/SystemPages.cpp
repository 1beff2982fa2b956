/*
 * Builds the widget for a system route, taking its services from the context's environment; kinds
 * other than maintenance give nullptr, which callers must handle.
 */
#include "features/system/SystemPages.h"

#include "features/model/PageContext.h"
#include "features/shell/PageRoute.h"
#include "features/system/MaintenancePage.h"
#include "features/system/MaintenanceViewModel.h"

namespace ovra {

QWidget* makeSystemPage(const PageRoute& route, const PageContext& context) {
    switch (route.kind) {
    case PageKind::maintenance: return new MaintenancePage(MaintenanceServices::of(context.env));
    default: return nullptr;
    }
}

} // namespace ovra
