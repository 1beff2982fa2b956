#pragma once
// "--layout": the main window's building blocks in dark and light over live figures of this
// machine (the sidebar alone, the home page, the two side by side, and a sheet of design-system
// samples), at two pixels per point, into the private "ovra-shots" folder. GUI thread.
#include "app/modes/RenderSupport.h"

#include <ostream>

namespace ovra {

struct LayoutRender {
    static constexpr int sidebarWidth = 248;
    static int renderLayout(std::ostream& err, const RenderSelection& selection = {});
};

} // namespace ovra
