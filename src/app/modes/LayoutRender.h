#pragma once
// "--layout": the main window's building blocks in dark and light over live figures of this
// machine (the sidebar alone with its whole list, the home page and the two side by side at the
// window's height, and a sheet of design-system samples), at two pixels per point, into the
// private "ovra-shots" folder. A sheet taller than the window is reported with the reason.
// GUI thread.
#include "app/modes/RenderSupport.h"

#include <ostream>

namespace ovra {

struct LayoutRender {
    static constexpr int sidebarWidth = 248;
    // The height the main window opens at: the home and window sheets fit it.
    static constexpr int windowHeight = 760;
    static int renderLayout(std::ostream& err, const RenderSelection& selection = {});
};

} // namespace ovra
