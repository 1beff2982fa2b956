#include "features/shell/PageRoute.h"

namespace ovra {

std::string PageRoute::internalDiskModel(const std::vector<StorageHealth>& volumes) {
    for (const auto& v : volumes)
        if (v.isInternal) return v.model.empty() ? v.name : v.model;
    return "Macintosh HD";
}

PageRoute PageRoute::of(const std::optional<ModuleID>& selection, const std::vector<StorageHealth>& volumes) {
    const ModuleID id = selection.value_or(ModuleID::smartScan);
    const auto scan = [&](DeleteIntent intent) { return PageRoute{"ModuleScanView", id, intent, {}}; };
    const auto page = [&](const char* name) { return PageRoute{name, id, std::nullopt, {}}; };

    if (id == ModuleID::smartScan) return page("SmartScanView");
    if (id == ModuleID::systemJunk || id == ModuleID::largeFiles) return scan(DeleteIntent::trash);
    // Items found in the Trash are deleted, never moved to the Trash again.
    if (id == ModuleID::trash) return scan(DeleteIntent::permanent);
    if (id == ModuleID::spaceMap) return page("SpaceMapView");
    if (id == ModuleID::duplicates) return page("DuplicatesView");
    if (id == ModuleID::similarImages) return page("SimilarImagesView");
    if (id == ModuleID::shredder) return page("ShredderView");
    if (id == ModuleID::uninstaller) return page("UninstallerView");
    if (id == ModuleID::appUpdater) return page("AppUpdaterView");
    if (id == ModuleID::privacy) return scan(DeleteIntent::trash);
    if (id == ModuleID::optimization) return page("OptimizationView");
    if (id == ModuleID::maintenance) return page("MaintenanceView");
    if (id == ModuleID::malware) return scan(DeleteIntent::trash);
    if (id == ModuleID::diskSpeed) return PageRoute{"DiskBenchmarkView", id, std::nullopt, internalDiskModel(volumes)};
    if (id == ModuleID::hardware) return page("HardwareView");
    if (id == ModuleID::monitor) return page("MonitorView");
    if (id == ModuleID::settings) return page("SettingsView");
    return PageRoute{"SmartScanView", ModuleID::smartScan, std::nullopt, {}};
}

} // namespace ovra
