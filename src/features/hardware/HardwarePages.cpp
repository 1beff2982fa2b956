#include "features/hardware/HardwarePages.h"

#include "features/model/PageContext.h"
#include "features/shell/PageRoute.h"

namespace ovra {

QWidget* makeHardwarePage(const PageRoute&, const PageContext&) { return nullptr; }

} // namespace ovra
