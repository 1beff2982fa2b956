/*
 * Reserves a fixed height for the rule and its padding, and paints the rule in a colour resolved
 * at each paint.
 */
#include "design/controls/ODivider.h"

#include "design/tokens/AppAppearance.h"

#include <QPainter>

namespace ovra {

ODivider::ODivider(QWidget* parent) : ODivider(Options{}, parent) {}

ODivider::ODivider(Options options, QWidget* parent) : QWidget(parent), options_(options) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // With a padding of 8 the widget is 17 high and the rule fills the row at y = 8.
    setFixedHeight(1 + 2 * options_.padding);
}

void ODivider::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(QRectF(0, options_.padding, width(), 1), options_.color.resolve(OAppearance::isDark(this)));
}

} // namespace ovra
