#include "design/controls/OFocusRing.h"

#include "design/paint/OPaint.h"
#include "design/tokens/AppAppearance.h"
#include "design/tokens/OColor.h"

#include <QApplication>
#include <QFocusEvent>
#include <QPainter>
#include <QPointer>
#include <QWidget>

#include <algorithm>

namespace ovra {

namespace {

// Whether the ring shows: only once the keyboard is in use. Until the first key, a focus the
// window gave a control on its own (its first control, the one active before it was hidden)
// draws no ring; a press of a mouse button hides it again (a focus that stays behind a click
// draws no ring); a key or a focus moved by the keyboard shows it again.
class FocusVisibility : public QObject {
public:
    explicit FocusVisibility(QObject* parent) : QObject(parent) {}
    static bool visible;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::FocusIn: {
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason) set(true);
            break;
        }
        case QEvent::KeyPress: set(true); break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: set(false); break;
        default: break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    static void set(bool on) {
        if (visible == on) return;
        visible = on;
        if (auto* focused = QApplication::focusWidget()) focused->update();
    }
};

bool FocusVisibility::visible = false;

void watchFocusVisibility() {
    if (auto* app = QCoreApplication::instance()) app->installEventFilter(new FocusVisibility(app));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(watchFocusVisibility)

bool OFocusRing::shows(const QWidget& widget) { return widget.hasFocus() && FocusVisibility::visible; }

void OFocusRing::paint(QPainter& p, const QWidget& widget, const QRectF& rect, double radius) {
    if (!shows(widget)) return;
    const bool dark = OAppearance::isDark(&widget);
    const bool capsule = radius < 0;
    p.save();
    p.setOpacity(1);
    p.setRenderHint(QPainter::Antialiasing);
    OPaint::strokeInside(p, rect, capsule ? 0 : radius, OColor::brand().resolve(dark), ringWidth, capsule);
    const QRectF inner = rect.adjusted(ringWidth, ringWidth, -ringWidth, -ringWidth);
    if (inner.width() > 2 * gapWidth && inner.height() > 2 * gapWidth)
        OPaint::strokeInside(p, inner, capsule ? 0 : std::max(0.0, radius - ringWidth), OColor::surface.resolve(dark), gapWidth,
                             capsule);
    p.restore();
}

} // namespace ovra
