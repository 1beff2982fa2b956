/*
 * Maps the monitor's tabs and per-core views to raw text, titles and symbols, and raw text back to
 * values. Parsing a tab reuses its raw values, so the two directions cannot drift apart; parsing a
 * core view compares against literals that must be kept equal to its raw values by hand.
 */
#include "features/monitor/MonitorTab.h"

#include "design/locale/Localization.h"

namespace ovra {

std::string_view MonitorTabInfo::rawValue(MonitorTab tab) {
    switch (tab) {
    case MonitorTab::overview: return "overview";
    case MonitorTab::cpu: return "cpu";
    case MonitorTab::memory: return "memory";
    case MonitorTab::network: return "network";
    case MonitorTab::gpu: return "gpu";
    }
    // Reached only by a value outside the enum; the switch has no default, so compilers can warn
    // when a new tab lacks a case.
    return "overview";
}

std::optional<MonitorTab> MonitorTabInfo::fromRaw(std::string_view raw) {
    // A tab left out of allCases could never be parsed, whatever rawValue returns.
    for (const auto t : allCases)
        if (rawValue(t) == raw) return t;
    return std::nullopt;
}

QString MonitorTabInfo::title(MonitorTab tab) {
    switch (tab) {
    case MonitorTab::overview: return oLoc(QStringLiteral("总览"));
    case MonitorTab::cpu: return oLoc(QStringLiteral("处理器"));
    case MonitorTab::memory: return oLoc(QStringLiteral("内存"));
    case MonitorTab::network: return oLoc(QStringLiteral("网络"));
    case MonitorTab::gpu: return QStringLiteral("GPU");
    }
    return {};
}

std::string_view CoreVizInfo::rawValue(CoreViz viz) {
    switch (viz) {
    case CoreViz::bars: return "bars";
    case CoreViz::rings: return "rings";
    case CoreViz::heat: return "heat";
    }
    return "bars";
}

CoreViz CoreVizInfo::fromStored(std::string_view stored) {
    if (stored == "rings") return CoreViz::rings;
    if (stored == "heat") return CoreViz::heat;
    return CoreViz::bars;
}

std::string_view CoreVizInfo::symbol(CoreViz viz) {
    switch (viz) {
    case CoreViz::bars: return "chart.bar.fill";
    case CoreViz::rings: return "circle.grid.2x2";
    case CoreViz::heat: return "square.grid.3x3.fill";
    }
    return "chart.bar.fill";
}

} // namespace ovra
