#pragma once
// The contents of the monitor page's five tabs. A tab builds its cards once and refresh()
// pushes the model's current values into them. GUI thread only.
#include "features/monitor/MonitorTab.h"
#include "features/monitor/MonitorTabPage.h"

namespace ovra {

// The content of one tab, filled with the model's current values.
MonitorTabPage* makeMonitorTabPage(MonitorTab tab, MonitorViewModel& vm, QWidget* parent = nullptr);

} // namespace ovra
