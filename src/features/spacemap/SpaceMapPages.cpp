/*
 * Builds the space map page for its route: the environment supplies the folder scanner, the
 * context supplies the settings, and revealing, previewing and picking a folder go in as
 * callbacks.
 */
#include "features/spacemap/SpaceMapPages.h"

#include "design/locale/Localization.h"
#include "features/kit/FileChooser.h"
#include "features/kit/ItemPreview.h"
#include "features/model/PageContext.h"
#include "features/shell/PageRoute.h"
#include "features/spacemap/SpaceMapPage.h"
#include "infrastructure/OvraEnvironment.h"
#include "infrastructure/scanning/DiskTreeScanner.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>

namespace ovra {

QWidget* makeSpaceMapPage(const PageRoute& route, const PageContext& context) {
    // Null for another kind of route, or when there is no environment, since the scanner is taken
    // from it.
    if (route.kind != PageKind::spaceMap || !context.env) return nullptr;
    SpaceMapPage::Options options;
    options.scan = SpaceMapModel::scannerFunction(context.env->diskTreeScanner());
    options.model.arguments = QCoreApplication::arguments();
    options.model.home = QDir::homePath().toStdString();
    options.settings = context.settings;
    options.reveal = [](const std::filesystem::path& p) { revealItem(p); };
    options.preview = [](const std::filesystem::path& p, QWidget* anchor) { ItemPreview::show(p, anchor); };
    options.model.pickFolder = []() -> std::optional<std::filesystem::path> {
        return FileChooser::folder(QApplication::activeWindow(), QString::fromStdString(oLoc("选择文件夹")),
                                   QDir::homePath().toStdString());
    };
    // The page is created without a parent, so the caller has to take it over or delete it.
    return new SpaceMapPage(std::move(options));
}

} // namespace ovra
