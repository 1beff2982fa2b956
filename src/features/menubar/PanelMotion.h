#pragma once
// The motion of the tray panels between two rebuilds: the overview's bar fills glide to a new
// fraction (0.4 s, ease-out) and a large temperature figure rolls its changed digits upwards.
// What moves is kept here, by key, and read back at paint time, so it carries over a rebuild of
// the panel's body as well as an update in place. Times are seconds of the frame clock, passed in;
// with reduce motion on, a new value is shown at once. Plain values; GUI thread only (the
// reduce-motion switch is global).
#include "design/motion/OMotion.h"
#include "design/motion/RollingText.h"

#include <QString>

#include <map>
#include <string>
#include <vector>

namespace ovra {

struct PanelMotionCurves {
    static constexpr OAnimation barFill = OAnimation::easeOut(0.4);
    static constexpr OAnimation digitRoll = RollingText::curve;
};

// Everything that moves in one open panel, by key.
class PanelMotion {
public:
    // Gives bar `key` its new fraction (clamped to 0...1, no number: 0); the first value of a
    // key is shown at once.
    void setBar(const std::string& key, double fraction, double now);
    // The fraction bar `key` shows at `now`; `fallback` for an unknown key.
    double bar(const std::string& key, double now, double fallback) const;
    // Gives figure `key` its new text.
    void setFigure(const std::string& key, const QString& text, double now);
    // The figure's glyphs at `now`; the text at rest for an unknown key.
    std::vector<RolledGlyph> figure(const std::string& key, const QString& text, double now) const;
    bool animating(double now) const;
    // When the next frame is due: the first time, on a grid of `tick` seconds, that a gliding bar
    // moves half a device pixel on a track `barPixels` device pixels long, or a rolling figure's
    // digits half a device pixel of a roll `rollPixels` high, from where they stand at `now`; where
    // the last of them settles when none moves that far before then. Infinity when nothing moves.
    double nextFrameAt(double now, double barPixels, double rollPixels, double tick) const;

private:
    std::map<std::string, OAnimatedValue> bars_;
    std::map<std::string, RollingText> figures_;
};

} // namespace ovra
