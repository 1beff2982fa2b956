#include "features/menubar/PanelMotion.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ovra {

void PanelMotion::setBar(const std::string& key, double fraction, double now) {
    // A bar shows 0...1; what lies outside (or is no number) glides to the nearest end.
    const double f = std::isnan(fraction) ? 0 : std::clamp(fraction, 0.0, 1.0);
    const auto found = bars_.find(key);
    if (found == bars_.end())
        bars_.emplace(key, OAnimatedValue(f, PanelMotionCurves::barFill));
    else
        found->second.animateTo(f, now);
}

double PanelMotion::bar(const std::string& key, double now, double fallback) const {
    const auto found = bars_.find(key);
    if (found == bars_.end()) return fallback;
    return OMotion::reduceMotion() ? found->second.target() : found->second.value(now);
}

void PanelMotion::setFigure(const std::string& key, const QString& text, double now) { figures_[key].set(text, now); }

std::vector<RolledGlyph> PanelMotion::figure(const std::string& key, const QString& text, double now) const {
    const auto found = figures_.find(key);
    if (found == figures_.end()) return digitRoll(text, text, 1);
    return found->second.glyphs(now);
}

bool PanelMotion::animating(double now) const {
    if (OMotion::reduceMotion()) return false;
    for (const auto& [key, value] : bars_)
        if (value.animating(now)) return true;
    for (const auto& [key, text] : figures_)
        if (text.animating(now)) return true;
    return false;
}

double PanelMotion::nextFrameAt(double now, double barPixels, double rollPixels, double tick) const {
    double next = std::numeric_limits<double>::infinity();
    if (OMotion::reduceMotion()) return next;
    for (const auto& [key, value] : bars_)
        if (value.animating(now)) next = std::min(next, value.nextStepAt(now, 0.5 / std::max(barPixels, 1.0), tick));
    for (const auto& [key, text] : figures_) {
        if (!text.animating(now)) continue;
        const double step = 0.5 / std::max(rollPixels, 1.0), at = text.progress(now);
        double t = now + tick;
        // A roll lasts a fraction of a second: a few dozen frames at most.
        while (text.animating(t) && std::abs(text.progress(t) - at) < step) t += tick;
        next = std::min(next, t);
    }
    // At most one frame a tick, also where a glide's end rounds to the moment it is asked at.
    return std::max(next, now + tick);
}

} // namespace ovra
