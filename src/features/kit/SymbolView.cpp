/*
 * Draws one named symbol across a fixed square, resolving its colour for the appearance at each
 * paint.
 */
#include "features/kit/SymbolView.h"

#include "design/symbols/OSymbol.h"
#include "design/tokens/AppAppearance.h"

#include <QPainter>

#include <cmath>

namespace ovra {

SymbolView::SymbolView(std::string name, double side, ODynColor color, QWidget* parent)
    : QWidget(parent), name_(std::move(name)), color_(color) {
    // A fractional side rounds up: 12.5 gives a 13 by 13 widget.
    const int whole = static_cast<int>(std::ceil(side));
    setFixedSize(whole, whole);
}

void SymbolView::set(std::string name, ODynColor color) {
    name_ = std::move(name);
    color_ = color;
    update();
}

void SymbolView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    OSymbol::draw(p, QRectF(rect()), name_, color_.resolve(OAppearance::isDark(this)));
}

} // namespace ovra
