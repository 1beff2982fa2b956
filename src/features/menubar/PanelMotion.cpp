#include "features/menubar/PanelMotion.h"

#include <algorithm>
#include <cmath>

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

} // namespace ovra
