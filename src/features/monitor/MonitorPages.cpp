#include "features/monitor/MonitorPages.h"

#include "features/model/PageContext.h"
#include "features/shell/PageRoute.h"

namespace ovra {

QWidget* makeMonitorPage(const PageRoute&, const PageContext&) { return nullptr; }

} // namespace ovra
