#include "features/menubar/PanelMotion.h"

#include <algorithm>
#include <cmath>

namespace ovra {

std::vector<RolledGlyph> digitRoll(const QString& from, const QString& to, double progress) {
    const auto a = from.toUcs4(), b = to.toUcs4();
    const qsizetype la = a.size(), lb = b.size();
    const double p = std::isnan(progress) ? 1 : std::clamp(progress, 0.0, 1.0);
    const auto glyph = [](char32_t c) { return QString::fromUcs4(&c, 1); };
    std::vector<RolledGlyph> out;
    const qsizetype places = std::max(la, lb);
    // Left to right: the place furthest from the right end first.
    for (qsizetype k = places - 1; k >= 0; --k) {
        const qsizetype ia = la - 1 - k, ib = lb - 1 - k;
        const int cell = static_cast<int>(lb - 1 - k);
        const bool inA = ia >= 0, inB = ib >= 0;
        if (p >= 1) {
            if (inB) out.push_back({glyph(b[ib]), cell, 0, 1});
        } else if (p <= 0) {
            if (inA) out.push_back({glyph(a[ia]), cell, 0, 1});
        } else if (inA && inB && a[ia] == b[ib]) {
            out.push_back({glyph(b[ib]), cell, 0, 1});
        } else {
            if (inA) out.push_back({glyph(a[ia]), cell, -p, 1 - p});
            if (inB) out.push_back({glyph(b[ib]), cell, 1 - p, p});
        }
    }
    return out;
}

void RollingText::set(const QString& text, double now) {
    if (started_ && text == to_) return;
    if (!started_ || OMotion::reduceMotion()) {
        from_ = to_ = text;
    } else {
        // A roll under way is cut short: the new one starts from the text that was arriving.
        from_ = to_;
        to_ = text;
        start_ = now;
    }
    started_ = true;
}

double RollingText::progress(double now) const {
    if (from_ == to_ || OMotion::reduceMotion()) return 1;
    const auto& curve = PanelMotionCurves::digitRoll;
    const double t = now - start_;
    return t >= curve.settleTime() ? 1 : std::clamp(curve.value(t), 0.0, 1.0);
}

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
