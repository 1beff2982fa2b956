#include "app/FirstPaint.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <utility>

namespace ovra {

void FirstPaint::then(QWidget* window, std::function<void()> done, int latest) {
    new FirstPaint(window, std::move(done), latest);
}

FirstPaint::FirstPaint(QWidget* window, std::function<void()> done, int latest)
    : QObject(window), window_(window), done_(std::move(done)) {
    // Any widget of the window may be the first to draw (one that covers its parent spares the
    // parent its paint event), so the whole application is watched until then.
    QCoreApplication::instance()->installEventFilter(this);
    QTimer::singleShot(latest, this, &FirstPaint::finish);
}

bool FirstPaint::eventFilter(QObject* watched, QEvent* event) {
    if (!painted_ && event->type() == QEvent::Paint && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == window_) {
        painted_ = true;
        QCoreApplication::instance()->removeEventFilter(this);
        // The rest of the frame is drawn and handed to the display before the loop comes back.
        QTimer::singleShot(0, this, &FirstPaint::finish);
    }
    return QObject::eventFilter(watched, event);
}

void FirstPaint::finish() {
    if (!done_) return;
    painted_ = true;
    QCoreApplication::instance()->removeEventFilter(this);
    const auto done = std::exchange(done_, nullptr);
    deleteLater();
    done();
}

} // namespace ovra
