#pragma once
// The artwork renders: the app icon ("--icon"), the tray's drop-down panels over fixed sample
// figures ("--menubar") and strips of tray glyphs in their styles ("--glyphs"), written as PNG
// files into the private "ovra-icon" folder. Each prints one closing line to `err` and answers
// the exit status: 0 when a file was written, 1 when nothing was. GUI thread.
#include <ostream>
#include <vector>

namespace ovra {

class AppModel;

struct IconRender {
    static int renderIcon(std::ostream& err);
    static int renderMenuBar(std::ostream& err);
    static int renderGlyphs(std::ostream& err);

    // The fixed figures the panels are drawn with (44 values per history).
    static void showSampleFigures(AppModel& model);
    // The glyph strips' sample series (16 values): CPU, memory and GPU; network.
    static std::vector<double> glyphHistory();
    static std::vector<double> networkHistory();
};

} // namespace ovra
