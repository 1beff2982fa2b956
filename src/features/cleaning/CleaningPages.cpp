#include "features/cleaning/CleaningPages.h"

#include "features/model/PageContext.h"
#include "features/shell/PageRoute.h"

namespace ovra {

QWidget* makeCleaningPage(const PageRoute&, const PageContext&) { return nullptr; }

} // namespace ovra
