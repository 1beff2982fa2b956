#pragma once
// The motion of the tray panels between two rebuilds: the overview's bar fills glide to a new
// fraction (0.4 s, ease-out) and a large temperature figure rolls its changed digits upwards.
// The panels rebuild their widgets on every publication of the app model, so what moves is kept
// here, by key, and read back at paint time. Times are seconds of the frame clock, passed in;
// with reduce motion on, a new value is shown at once. Plain values; GUI thread only (the
// reduce-motion switch is global).
#include "design/OMotion.h"

#include <QString>

#include <map>
#include <string>
#include <vector>

namespace ovra {

struct PanelMotionCurves {
    static constexpr OAnimation barFill = OAnimation::easeOut(0.4);
    static constexpr OAnimation digitRoll = OAnimation::easeInOut(0.35);
};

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

// A figure that rolls to each new text it is given.
class RollingText {
public:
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

private:
    std::map<std::string, OAnimatedValue> bars_;
    std::map<std::string, RollingText> figures_;
};

} // namespace ovra
