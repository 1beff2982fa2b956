#pragma once
// A figure that rolls its changed characters when its text changes: the old character leaves
// upwards while fading and its successor comes up from below; unchanged places stay. The
// glyphs are plain data from the text pair and the progress; times are seconds of the frame
// clock, passed in. With reduce motion on, a new text is shown at once. GUI thread only (the
// reduce-motion switch is global).
#include "design/motion/OMotion.h"

#include <QString>

#include <vector>

class QPainter;
class QPointF;

namespace ovra {

// One character of a rolling figure. `cell` counts character places from the left of the new
// text (negative: places a longer old text had before it); `rise` is the vertical offset in line
// heights (positive: below its place, negative: above).
struct RolledGlyph {
    QString text;
    int cell = 0;
    double rise = 0;
    double opacity = 1;
    friend bool operator==(const RolledGlyph&, const RolledGlyph&) = default;
};

// The glyphs of `from` turning into `to` at `progress` (0: `from` at rest, 1: `to` at rest).
// The texts line up at their right ends, so places of equal value meet; an unchanged character
// stays, a changed one leaves upwards while fading and its successor comes up from below.
std::vector<RolledGlyph> digitRoll(const QString& from, const QString& to, double progress);

// Draws `glyphs` of a roll towards `to` with the painter's font and pen; `origin` is the left
// end of the baseline of `to` at rest. A place's left edge is the advance of `to` before it;
// places a longer old text had before `to` stand a digit's width apart to its left.
void drawRolledGlyphs(QPainter& p, const std::vector<RolledGlyph>& glyphs, const QString& to, const QPointF& origin);

// A figure that rolls to each new text it is given.
class RollingText {
public:
    static constexpr OAnimation curve = OAnimation::easeInOut(0.35);

    // The text to show from `now` on; the first text, an unchanged one, or any with reduce
    // motion on replaces the shown one at once.
    void set(const QString& text, double now);
    const QString& text() const { return to_; }
    double progress(double now) const;
    std::vector<RolledGlyph> glyphs(double now) const { return digitRoll(from_, to_, progress(now)); }
    bool animating(double now) const { return progress(now) < 1; }

private:
    QString from_, to_;
    double start_ = 0;
    bool started_ = false;
};

} // namespace ovra
