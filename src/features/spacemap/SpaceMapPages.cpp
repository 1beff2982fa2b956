#include "features/spacemap/SpaceMapPages.h"

#include "features/model/PageContext.h"
#include "features/shell/PageRoute.h"

namespace ovra {

QWidget* makeSpaceMapPage(const PageRoute&, const PageContext&) { return nullptr; }

} // namespace ovra
