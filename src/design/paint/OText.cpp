#include "design/paint/OText.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace ovra {

namespace {
// The widths last measured: the live figures repaint every second with texts they have mostly
// shown before, and shaping a text costs more than drawing it.
struct Measured {
    QString text;
    QFont font;
    double width;
};
constexpr std::size_t keptWidths = 96;
thread_local std::vector<Measured> measured;
} // namespace

QString OText::elided(const QString& text, const QFont& font, double width) {
    width = std::max(0.0, width);
    // A text narrower than the room by a 64th of a pixel (the step of Qt's text widths) is
    // returned whole by Qt's eliding: told here from its width alone. A variant separator
    // makes Qt pick among variants, left to it.
    if (!text.contains(QChar(0x9c)) && OText::width(text, font) <= width - 1.0 / 64) return text;
    return QFontMetricsF(font).elidedText(text, Qt::ElideRight, width);
}

double OText::width(const QString& text, const QFont& font) {
    for (auto it = measured.begin(); it != measured.end(); ++it)
        if (it->text == text && it->font == font) {
            std::rotate(measured.begin(), it, it + 1); // the most recent first
            return measured.front().width;
        }
    const double w = QFontMetricsF(font).horizontalAdvance(text);
    if (measured.size() >= keptWidths) measured.pop_back();
    measured.insert(measured.begin(), Measured{text, font, w});
    return w;
}

double OText::height(const QFont& font) { return std::ceil(QFontMetricsF(font).height()); }

void OText::line(QPainter& p, const QRectF& rect, const QString& text, const QFont& font, const QColor& color,
                 Qt::Alignment align) {
    p.save();
    p.setFont(font);
    p.setPen(color);
    p.drawText(rect, static_cast<int>(align | Qt::TextSingleLine), elided(text, font, rect.width()));
    p.restore();
}

} // namespace ovra
