/*
 * A text label in a colour token that is resolved at paint time, so it follows the appearance. It
 * works in two modes: a one-line label measures, shrinks, elides and draws its text itself, while
 * the others leave drawing to QLabel and pass the colour through the palette. For one line,
 * shownFont() shrinks first and shownText() then elides whatever still does not fit, and both
 * painting and the tooltip use that result. Wrapped labels adjust only the size hints.
 */
#include "design/controls/OLabel.h"

#include "design/tokens/AppAppearance.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace ovra {

OLabel::OLabel(const QString& text, const QFont& font, ODynColor color, QWidget* parent)
    : OLabel(text, font, color, Options{}, parent) {}

OLabel::OLabel(const QString& text, const QFont& font, ODynColor color, Options options, QWidget* parent)
    : QLabel(text, parent), color_(color), options_(options) {
    setTextFormat(Qt::PlainText);
    setFont(font);
    // Inside a button the inherited role would be the button text, which the colour never sets.
    setForegroundRole(QPalette::WindowText);
    if (options_.oneLine) {
        // Preferred lets a layout narrow the label down to minimumSizeHint(); a label that can
        // neither elide nor shrink holds its full width.
        const bool squeezes = options_.elide != Qt::ElideNone || options_.minScale < 1;
        setSizePolicy(squeezes ? QSizePolicy::Preferred : QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
}

void OLabel::setColor(ODynColor color) {
    if (color == color_) return;
    color_ = color;
    update();
}

int OLabel::preferredWidth() const {
    const QMargins m = contentsMargins();
    const int extra = m.left() + m.right() + 2 * margin();
    // Measured in a practically endless rectangle, so only line breaks in the text itself split it
    // and the widest line counts.
    const int natural = fontMetrics().boundingRect(QRect(0, 0, QWIDGETSIZE_MAX, QWIDGETSIZE_MAX), 0, text()).width();
    return std::min(natural + extra + 1, maximumWidth());
}

QSize OLabel::sizeHint() const {
    if (options_.oneLine) {
        const QFontMetricsF fm(font());
        return {static_cast<int>(std::ceil(fm.horizontalAdvance(text()))) + 1, static_cast<int>(std::ceil(fm.height()))};
    }
    if (!wordWrap() || text().isEmpty() || options_.plainWrap) return QLabel::sizeHint();
    const int width = preferredWidth();
    return {width, QLabel::heightForWidth(width)};
}

QSize OLabel::minimumSizeHint() const {
    if (!options_.oneLine) return QLabel::minimumSizeHint();
    const QSize hint = sizeHint();
    // Four ellipses are the least width for a long text, but a shorter text asks for no more than
    // its own width.
    if (options_.elide != Qt::ElideNone)
        return {std::min(hint.width(), fontMetrics().horizontalAdvance(QStringLiteral("…")) * 4), hint.height()};
    // A label that may shrink keeps room for its text at the smallest size.
    return {static_cast<int>(std::ceil(hint.width() * std::min(1.0, options_.minScale))), hint.height()};
}

int OLabel::heightForWidth(int width) const {
    if (options_.oneLine || !wordWrap() || text().isEmpty() || options_.plainWrap) return QLabel::heightForWidth(width);
    // Uses the same width limit as sizeHint(): with a preferred width of 200, an offer of 500 is
    // measured at 200.
    return QLabel::heightForWidth(std::min(width, preferredWidth()));
}

QFont OLabel::shownFont() const {
    QFont f = font();
    const double full = QFontMetricsF(f).horizontalAdvance(text());
    if (full > width() && options_.minScale < 1 && full > 0) {
        // Text 200 wide in a label of 150 gets a scale of 0.75, so a 16 pixel font becomes 12;
        // with a minScale of 0.8 it stops at 12.8, rounded down to 12. The font must be sized in
        // pixels, since pixelSize() is -1 for one sized in points.
        const double scale = std::max(options_.minScale, width() / full);
        f.setPixelSize(std::max(1, static_cast<int>(std::floor(font().pixelSize() * scale))));
    }
    return f;
}

QString OLabel::shownText() const {
    if (!options_.oneLine) return text();
    const QFontMetricsF fm(shownFont());
    if (fm.horizontalAdvance(text()) <= width()) return text();
    // Even with ElideNone, text that does not fit at the smallest font is cut at the right.
    return fm.elidedText(text(), options_.elide == Qt::ElideNone ? Qt::ElideRight : options_.elide, width());
}

void OLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    if (options_.oneLine) setToolTip(shownText() != text() ? text() : QString());
}

void OLabel::tint(QLabel* label, const QColor& c) {
    // OHeaderBar calls this from its paintEvent, so an unchanged colour must set nothing, or each
    // paint would ask for another.
    if (label->palette().color(QPalette::WindowText) == c) return;
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, c);
    label->setPalette(pal);
}

void OLabel::paintEvent(QPaintEvent* event) {
    const QColor c = color_.resolve(OAppearance::isDark(this));
    if (options_.oneLine) {
        QPainter p(this);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setFont(shownFont());
        p.setPen(c);
        p.drawText(rect(), static_cast<int>(options_.align), shownText());
        return;
    }
    // An unchanged colour sets nothing; a changed one repaints once more.
    if (palette().color(QPalette::WindowText) != c) {
        QPalette pal = palette();
        pal.setColor(QPalette::WindowText, c);
        pal.setColor(QPalette::Text, c);
        setPalette(pal);
    }
    // The palette is already updated here, so this same paint shows the new colour.
    QLabel::paintEvent(event);
}

} // namespace ovra
