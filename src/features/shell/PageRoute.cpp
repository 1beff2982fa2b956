/*
 * Turns the sidebar's selection into a route, the page kind with its arguments, and gives each
 * page kind its object name. PageRoute::of first settles which module is meant, then compares it
 * with the known modules one by one and returns at the match. Nothing is stored here, and no
 * widget is created.
 */
#include "features/shell/PageRoute.h"

#include "infrastructure/hardware/SystemDiskName.h"

namespace ovra {

std::string PageRoute::internalDiskModel(const std::vector<StorageHealth>& volumes) { return SystemDiskName::of(volumes); }

const char* pageName(PageKind kind) {
    switch (kind) {
    case PageKind::smartScan: return "SmartScanView";
    case PageKind::moduleScan: return "ModuleScanView";
    case PageKind::spaceMap: return "SpaceMapView";
    case PageKind::duplicates: return "DuplicatesView";
    case PageKind::similarImages: return "SimilarImagesView";
    case PageKind::shredder: return "ShredderView";
    case PageKind::uninstaller: return "UninstallerView";
    case PageKind::appUpdater: return "AppUpdaterView";
    case PageKind::optimization: return "OptimizationView";
    case PageKind::maintenance: return "MaintenanceView";
    case PageKind::diskBenchmark: return "DiskBenchmarkView";
    case PageKind::hardware: return "HardwareView";
    case PageKind::monitor: return "MonitorView";
    case PageKind::settings: return "SettingsView";
    }
    // Reached only by a value outside the enumerators. The switch has no default, so compilers
    // that check enum switches can warn about a new kind without a name.
    return "SmartScanView";
}

PageRoute PageRoute::of(const std::optional<ModuleID>& selection, const std::vector<StorageHealth>& volumes) {
    const ModuleID id = selection.value_or(ModuleID::smartScan);
    // Five modules share the moduleScan page, so the route's module and intent are what tell them
    // apart. Routes made by the other helper carry no intent.
    const auto scan = [&](DeleteIntent intent) { return PageRoute{PageKind::moduleScan, id, intent, {}}; };
    const auto page = [&](PageKind kind) { return PageRoute{kind, id, std::nullopt, {}}; };

    if (id == ModuleID::smartScan) return page(PageKind::smartScan);
    if (id == ModuleID::systemJunk || id == ModuleID::largeFiles) return scan(DeleteIntent::trash);
    // Items found in the Trash are deleted, never moved to the Trash again.
    if (id == ModuleID::trash) return scan(DeleteIntent::permanent);
    if (id == ModuleID::spaceMap) return page(PageKind::spaceMap);
    if (id == ModuleID::duplicates) return page(PageKind::duplicates);
    if (id == ModuleID::similarImages) return page(PageKind::similarImages);
    if (id == ModuleID::shredder) return page(PageKind::shredder);
    if (id == ModuleID::uninstaller) return page(PageKind::uninstaller);
    if (id == ModuleID::appUpdater) return page(PageKind::appUpdater);
    if (id == ModuleID::privacy) return scan(DeleteIntent::trash);
    if (id == ModuleID::optimization) return page(PageKind::optimization);
    if (id == ModuleID::maintenance) return page(PageKind::maintenance);
    if (id == ModuleID::malware) return scan(DeleteIntent::trash);
    // The one route that uses the volumes. Routes compare by all their fields, so a different disk
    // name makes a different route for the same module.
    if (id == ModuleID::diskSpeed) return PageRoute{PageKind::diskBenchmark, id, std::nullopt, internalDiskModel(volumes)};
    if (id == ModuleID::hardware) return page(PageKind::hardware);
    if (id == ModuleID::monitor) return page(PageKind::monitor);
    if (id == ModuleID::settings) return page(PageKind::settings);
    // An id without a page of its own becomes the home route with the module reset too, so that
    // kind and module still agree.
    return PageRoute{PageKind::smartScan, ModuleID::smartScan, std::nullopt, {}};
}

} // namespace ovra
