/*
 * Draws a dialog's card with rounded corners where windows are composited and as a bordered
 * rectangle elsewhere. The answer from prepare must be passed on to paint, so that the shape
 * matches the window's background.
 */
#include "features/kit/DialogSurface.h"

#include "design/controls/OCard.h"
#include "design/paint/OPaint.h"
#include "design/tokens/OColor.h"
#include "platform/desktop/WindowCompositing.h"

#include <QPainter>
#include <QWidget>

namespace ovra {

bool DialogSurface::prepare(QWidget& dialog) {
    const bool rounded = WindowCompositing::active();
    if (rounded) dialog.setAttribute(Qt::WA_TranslucentBackground);
    return rounded;
}

void DialogSurface::paint(QPainter& p, const QRectF& rect, bool dark, bool rounded) {
    p.setRenderHint(QPainter::Antialiasing);
    if (rounded) {
        OCard::paintSurface(p, rect, dark);
        return;
    }
    p.fillRect(rect, OColor::surface.resolve(dark));
    OPaint::strokeInside(p, rect, 0, OColor::border.resolve(dark), 1);
}

} // namespace ovra
