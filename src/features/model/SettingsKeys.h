#pragma once
// Every stored setting of the app: its key, its type and the value it has while the key is
// missing. Screens, the tray and the app model read and write settings through these names only.
#include <string_view>

namespace ovra::SettingsKeys {

template <class T>
struct Key {
    std::string_view name;
    T fallback;
};

// Interface state.
inline constexpr Key<std::string_view> appearance{"ovra.appearance", "system"}; // system | light | dark
inline constexpr Key<std::string_view> themeID{"ovra.themeID", "aurora"};
inline constexpr Key<std::string_view> language{"ovra.lang", "system"};
inline constexpr Key<bool> onboarded{"ovra.onboarded", false};
inline constexpr Key<bool> fdaDismissed{"ovra.fdaDismissed", false};
inline constexpr Key<std::string_view> spaceMapViz{"ovra.spacemap.viz", "ring"};       // ring | blocks
inline constexpr Key<std::string_view> monitorCoreViz{"ovra.monitor.coreViz", "bars"}; // bars | rings | heat

// Menu-bar items, their glyph styles and the monitor interval.
inline constexpr Key<bool> mbCPU{"ovra.mb.cpu", true};
inline constexpr Key<bool> mbMemory{"ovra.mb.memory", true};
inline constexpr Key<bool> mbNetwork{"ovra.mb.network", true};
inline constexpr Key<bool> mbCombined{"ovra.mb.combined", false};
inline constexpr Key<std::string_view> mbStyle{"ovra.mb.style", "iconValue"};
inline constexpr Key<double> mbInterval{"ovra.mb.interval", 2.0};
inline constexpr Key<bool> mbTemp{"ovra.mb.temp", false};
inline constexpr Key<bool> mbDisk{"ovra.mb.disk", false};
inline constexpr Key<bool> mbGPU{"ovra.mb.gpu", false};
inline constexpr Key<bool> mbColored{"ovra.mb.colored", false};
// The colour scheme of the desktop panel the tray sits in: auto (the desktop's) | light | dark.
inline constexpr Key<std::string_view> mbPanelScheme{"ovra.mb.panelScheme", "auto"};
inline constexpr Key<std::string_view> cpuStyle{"ovra.mb.cpu.style", "rich"};
inline constexpr Key<std::string_view> memStyle{"ovra.mb.memory.style", "rich"};
inline constexpr Key<std::string_view> netStyle{"ovra.mb.network.style", "graph"};
inline constexpr Key<std::string_view> tempStyle{"ovra.mb.temp.style", "iconValue"};
inline constexpr Key<std::string_view> gpuStyle{"ovra.mb.gpu.style", "rich"};
inline constexpr Key<std::string_view> diskStyle{"ovra.mb.disk.style", "iconValue"};
inline constexpr Key<bool> cpuBorder{"ovra.mb.cpu.border", true};
inline constexpr Key<bool> memBorder{"ovra.mb.memory.border", false};
inline constexpr Key<bool> netBorder{"ovra.mb.network.border", true};
inline constexpr Key<bool> gpuBorder{"ovra.mb.gpu.border", false};
inline constexpr Key<bool> diskBorder{"ovra.mb.disk.border", false};

// Stored lists (JSON values as bytes).
inline constexpr std::string_view alertRules = "ovra.alertRules";
inline constexpr std::string_view ignoreList = "ovra.ignoreList";

} // namespace ovra::SettingsKeys
