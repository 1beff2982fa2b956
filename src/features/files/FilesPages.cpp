#include "features/files/FilesPages.h"

#include "features/model/PageContext.h"
#include "features/shell/PageRoute.h"

namespace ovra {

QWidget* makeFilesPage(const PageRoute&, const PageContext&) { return nullptr; }

} // namespace ovra
