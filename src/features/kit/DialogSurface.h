#pragma once
#include <QRectF>

class QPainter;
class QWidget;

namespace ovra {

// The card a frameless dialog draws as its window. Rounded corners need the desktop to blend the
// window with what lies behind it: without a compositor the clear corners would show black, so
// the card is square there, with its border.
struct DialogSurface {
    // Whether `dialog` gets rounded corners here; makes its background clear when it does.
    static bool prepare(QWidget& dialog);
    static void paint(QPainter& p, const QRectF& rect, bool dark, bool rounded);
};

} // namespace ovra
