/*
 * Keeps a shadow effect on a widget in step with the brand colour, using an event filter that
 * refreshes the effect's layer whenever the widget is about to paint.
 */
#include "features/shell/BrandGlow.h"

#include "design/paint/OShadow.h"
#include "design/paint/OShadowEffect.h"
#include "design/tokens/AppAppearance.h"
#include "design/tokens/OColor.h"

#include <QEvent>
#include <QWidget>

namespace ovra {

BrandGlow::BrandGlow(QWidget* mark, Options options)
    : QObject(mark), mark_(mark), effect_(new OShadowEffect(mark)), radius_(options.radius), opacity_(options.opacity) {
    mark->setGraphicsEffect(effect_);
    mark->installEventFilter(this);
    refresh();
}

bool BrandGlow::eventFilter(QObject* watched, QEvent* event) {
    // An unchanged colour sets nothing; a changed one repaints once more.
    if (watched == mark_ && event->type() == QEvent::Paint) refresh();
    // Returning false lets the event reach the mark; true would swallow its paint.
    return false;
}

void BrandGlow::refresh() {
    if (!mark_) return;
    effect_->setLayers({oGlow(OColor::brand().resolve(OAppearance::isDark(mark_)), radius_, opacity_)});
}

} // namespace ovra
