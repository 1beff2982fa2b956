/*
 * Creates the settings page widget for a settings route, and returns null for other routes or
 * without an environment.
 */
#include "features/settings/SettingsPages.h"

#include "features/model/PageContext.h"
#include "features/settings/SettingsPage.h"
#include "features/shell/PageRoute.h"

namespace ovra {

// The returned page has no parent, so the caller must take ownership of it.
QWidget* makeSettingsPage(const PageRoute& route, const PageContext& context) {
    if (route.kind != PageKind::settings || !context.env) return nullptr;
    return new SettingsPage(context);
}

} // namespace ovra
