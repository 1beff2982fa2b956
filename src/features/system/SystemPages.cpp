#include "features/system/SystemPages.h"

#include "features/model/PageContext.h"
#include "features/shell/PageRoute.h"

namespace ovra {

QWidget* makeSystemPage(const PageRoute&, const PageContext&) { return nullptr; }

} // namespace ovra
