#pragma once
// Which page shows a module and with which arguments: the one mapping from a selection to a
// page, kept free of widgets so it can be checked on its own.
#include "domain/DeleteIntent.h"
#include "domain/ModuleID.h"
#include "infrastructure/hardware/HardwareProfileService.h"

#include <optional>
#include <string>
#include <vector>

namespace ovra {

// The kinds of page the detail column shows.
enum class PageKind {
    smartScan,
    moduleScan,
    spaceMap,
    duplicates,
    similarImages,
    shredder,
    uninstaller,
    appUpdater,
    optimization,
    maintenance,
    diskBenchmark,
    hardware,
    monitor,
    settings,
};

// The page's object name, e.g. "ModuleScanView" (tests and renders find pages by it).
const char* pageName(PageKind kind);

struct PageRoute {
    PageKind kind = PageKind::smartScan; // the page type
    ModuleID module;                     // the module the page is built for
    std::optional<DeleteIntent> intent;  // cleaning pages only
    std::string device;                  // the disk benchmark page's device label

    friend bool operator==(const PageRoute&, const PageRoute&) = default;

    // The page of a selection; none means the home page.
    static PageRoute of(const std::optional<ModuleID>& selection, const std::vector<StorageHealth>& volumes);
    // The name of the first internal volume's disk: its model, else the volume's name; the key
    // "系统磁盘" (shown in the interface language) when there is none or only the kind of disk
    // is known.
    static std::string internalDiskModel(const std::vector<StorageHealth>& volumes);
};

} // namespace ovra
