#pragma once
// The monitor page's tabs, the process rankings and the per-core views, with their raw values
// and titles. Plain values; no widgets.
#include <QString>

#include <array>
#include <optional>
#include <string_view>

namespace ovra {

enum class MonitorTab { overview, cpu, memory, network, gpu };

struct MonitorTabInfo {
    static constexpr std::array<MonitorTab, 5> allCases{MonitorTab::overview, MonitorTab::cpu, MonitorTab::memory,
                                                        MonitorTab::network, MonitorTab::gpu};
    static std::string_view rawValue(MonitorTab tab);
    // Exactly one of the five raw values (case-sensitive); none for any other text.
    static std::optional<MonitorTab> fromRaw(std::string_view raw);
    // The tab bar's title in the interface language ("GPU" unchanged).
    static QString title(MonitorTab tab);
};

// Which ranking a process card shows.
enum class ProcTab { cpu, memory };

// The CPU card's per-core view, stored under "ovra.monitor.coreViz".
enum class CoreViz { bars, rings, heat };

struct CoreVizInfo {
    static constexpr std::array<CoreViz, 3> allCases{CoreViz::bars, CoreViz::rings, CoreViz::heat};
    static std::string_view rawValue(CoreViz viz);
    // "rings" and "heat" choose those views; any other text the bars.
    static CoreViz fromStored(std::string_view stored);
    // The picker's symbol of each view.
    static std::string_view symbol(CoreViz viz);
};

} // namespace ovra
