/*
 * Shows plain text in a colour that follows the appearance, and sizes wrapped text to its widest
 * natural line within the maximum width. Both size methods use the same preferred width, so the
 * hint and the height agree.
 */
#include "features/kit/FeatureLabel.h"

#include "design/AppAppearance.h"

#include <algorithm>

namespace ovra {

FeatureLabel::FeatureLabel(const QString& text, const QFont& font, ODynColor color, QWidget* parent)
    : QLabel(text, parent), color_(color) {
    setTextFormat(Qt::PlainText);
    setFont(font);
}

int FeatureLabel::preferredWidth() const {
    const QMargins m = contentsMargins();
    const int extra = m.left() + m.right() + 2 * margin();
    const int natural = fontMetrics().boundingRect(QRect(0, 0, QWIDGETSIZE_MAX, QWIDGETSIZE_MAX), 0, text()).width();
    // The spare pixel leaves the widest line room: a natural width of 180 without margins gives
    // 181, or 150 under a maximum of 150.
    return std::min(natural + extra + 1, maximumWidth());
}

QSize FeatureLabel::sizeHint() const {
    if (!wordWrap() || text().isEmpty()) return QLabel::sizeHint();
    const int width = preferredWidth();
    return {width, QLabel::heightForWidth(width)};
}

int FeatureLabel::heightForWidth(int width) const {
    if (!wordWrap() || text().isEmpty()) return QLabel::heightForWidth(width);
    // Extra width does not lower the height: offered 500 with a preferred 181, the height is that
    // for 181.
    return QLabel::heightForWidth(std::min(width, preferredWidth()));
}

void FeatureLabel::paintEvent(QPaintEvent* event) {
    // An unchanged colour sets nothing; a changed one repaints once more.
    if (const QColor c = color_.resolve(OAppearance::isDark(this)); palette().color(QPalette::WindowText) != c) {
        QPalette pal = palette();
        pal.setColor(QPalette::WindowText, c);
        setPalette(pal);
    }
    QLabel::paintEvent(event);
}

} // namespace ovra
