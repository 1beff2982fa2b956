#pragma once
#include <functional>

namespace ovra {

// What the buttons at the foot of a tray panel do.
struct PanelActions {
    std::function<void()> openMonitor{}; // select the monitor page and bring the window forward
    std::function<void()> quit{};
};

} // namespace ovra
