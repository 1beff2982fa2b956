/*
 * Lines two texts up at their right ends and works out, for a given progress, which characters to
 * draw, where and how opaque. RollingText holds the text pair and the start time, its progress
 * feeds digitRoll(), and drawRolledGlyphs() turns the resulting cells and rises into painter
 * positions. No glyphs are kept between frames.
 */
#include "design/motion/RollingText.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace ovra {

std::vector<RolledGlyph> digitRoll(const QString& from, const QString& to, double progress) {
    const auto a = from.toUcs4(), b = to.toUcs4();
    const qsizetype la = a.size(), lb = b.size();
    // NaN counts as finished, so the new text is shown at rest.
    const double p = std::isnan(progress) ? 1 : std::clamp(progress, 0.0, 1.0);
    const auto glyph = [](char32_t c) { return QString::fromUcs4(&c, 1); };
    std::vector<RolledGlyph> out;
    const qsizetype places = std::max(la, lb);
    // Left to right: the place furthest from the right end first.
    for (qsizetype k = places - 1; k >= 0; --k) {
        // k counts places from the right. From 99 to 100, k = 2 gives ia = -1 and ib = 0, so the 1
        // has no predecessor; from 100 to 99 the old 1 gets cell -1.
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
            // At p = 0.25 the old character is a quarter line up at opacity 0.75, the new one
            // three quarters of a line down at 0.25.
            if (inA) out.push_back({glyph(a[ia]), cell, -p, 1 - p});
            if (inB) out.push_back({glyph(b[ib]), cell, 1 - p, p});
        }
    }
    return out;
}

void drawRolledGlyphs(QPainter& p, const std::vector<RolledGlyph>& glyphs, const QString& to, const QPointF& origin) {
    const QFontMetricsF fm(p.font());
    const auto chars = to.toUcs4();
    const auto cellX = [&](int cell) {
        if (cell < 0) return cell * fm.horizontalAdvance(QLatin1Char('0'));
        QString prefix;
        for (int i = 0; i < cell && i < chars.size(); ++i) {
            const char32_t c = chars[i];
            prefix += QString::fromUcs4(&c, 1);
        }
        return fm.horizontalAdvance(prefix);
    };
    const double opacity = p.opacity();
    for (const auto& g : glyphs) {
        if (g.opacity <= 0) continue;
        p.setOpacity(opacity * g.opacity);
        p.drawText(QPointF(origin.x() + cellX(g.cell), origin.y() + g.rise * fm.height()), g.text);
    }
    p.setOpacity(opacity);
}

void RollingText::set(const QString& text, double now) {
    if (started_ && text == to_) return;
    if (!started_ || OMotion::reduceMotion()) {
        // Equal ends make progress() return 1, so nothing rolls.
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
    const double t = now - start_;
    return t >= curve.settleTime() ? 1 : std::clamp(curve.value(t), 0.0, 1.0);
}

} // namespace ovra
