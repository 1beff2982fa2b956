#pragma once
// Where the time from exec to the first painted window goes, for the start-up benchmark. With
// OVRA_STARTUP_TRACE naming a file, every step of the start-up appends a line to it:
//   "step <ms since start> <ms of the step> <ms run> <ms queued> <name>"
// (run: the GUI thread on a processor; queued: ready but kept waiting by other work), and
//   "first-paint <ms since start> <steady clock ns>"
// once the main window's first frame has been painted; the steps after it follow the same way.
// The start is OVRA_STARTUP_T0 (the steady clock's nanoseconds when the launcher ran the
// program) when given, else the moment the program's own code first ran. Without the variable
// nothing is written. GUI thread.
class QWidget;

namespace ovra {

class StartupTrace {
public:
    static bool enabled();
    // Ends the step that began at the previous mark (or at the start).
    static void mark(const char* step);
    // The first frame of the main window is on the screen.
    static void firstPaint();
};

} // namespace ovra
