#include "features/apps/AppsPages.h"

#include "features/model/PageContext.h"
#include "features/shell/PageRoute.h"

namespace ovra {

QWidget* makeAppsPage(const PageRoute&, const PageContext&) { return nullptr; }

} // namespace ovra
