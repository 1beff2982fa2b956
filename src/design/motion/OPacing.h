#pragma once

namespace ovra {

class OAnimatedValue;

// How often an animated control draws: a frame only when something it draws has moved at
// least half a device pixel since the last, none for a change worth less, and at most one a
// display frame. Every control that animates from a ticker takes its frames from here, so a
// page whose figures creep by fractions of a pixel costs nothing between real moves.
struct OPacing {
    static constexpr double frame = 0.016;     // a display frame (seconds)
    static constexpr double leastMove = 0.5;   // device pixels
    static constexpr double longestWait = 1.0; // seconds; a ticker never sleeps longer
    // Where a frame costs the program about three times what it costs on X (a native Wayland
    // window: each commit brings the buffer's release and a frame callback, and each wakes the
    // toolkit's Wayland threads and then the GUI thread), a third of the frames keep it at X's.
    static constexpr double costlyFrame = 3 * frame;

    // The shortest time between two frames of any paced control (seconds): a display frame
    // unless the platform makes frames costly. Set once at start, before anything animates.
    static double frameInterval();
    static void setFrameInterval(double seconds);

    // The change of a value worth half a device pixel, for a drawing that moves
    // `pixelsPerUnit` logical pixels per unit of the value on a display of ratio `dpr`.
    // Infinite when the value moves nothing on screen.
    static double step(double pixelsPerUnit, double dpr);
    // Whether a value drawn at `drawn` and now wanting `target` is worth a frame.
    static bool shows(double drawn, double target, double pixelsPerUnit, double dpr);
    // A move of `value` towards `target` that starts only when it shows: otherwise the value
    // keeps its old target, so small changes add up until together they are worth a frame.
    // Jumps with reduce motion on. Returns whether a frame is due.
    static bool moveTo(OAnimatedValue& value, double target, double now, double pixelsPerUnit, double dpr);
    // When `value`'s next frame is due: its first half device pixel of movement from where it
    // is drawn at `now`, on a grid of frame intervals from its start; where it settles if less.
    static double nextFrame(const OAnimatedValue& value, double now, double pixelsPerUnit, double dpr);
};

} // namespace ovra
