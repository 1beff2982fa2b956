/*
 * Builds the page for a route by its kind; a kind without a case here gives a null pointer.
 */
#include "features/files/FilesPages.h"

#include "features/files/ShredderPage.h"
#include "features/model/PageContext.h"
#include "features/shell/PageRoute.h"

namespace ovra {

QWidget* makeFilesPage(const PageRoute& route, const PageContext& context) {
    switch (route.kind) {
    case PageKind::shredder: return makeShredderPage(context);
    default: return nullptr;
    }
}

} // namespace ovra
