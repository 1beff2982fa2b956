#include "features/settings/SettingsPages.h"

#include "features/model/PageContext.h"
#include "features/shell/PageRoute.h"

namespace ovra {

QWidget* makeSettingsPage(const PageRoute&, const PageContext&) { return nullptr; }

} // namespace ovra
