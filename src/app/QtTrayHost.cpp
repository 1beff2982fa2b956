/*
 * Keeps one system tray icon per id, with a separate list that holds the order of adding. An icon
 * is created by add but appears only once setImage has given it a picture. Clicks come back as the
 * host's clicked signal with the item's id.
 */
#include "app/QtTrayHost.h"

#include <QCursor>
#include <QIcon>
#include <QPixmap>
#include <QSystemTrayIcon>

namespace ovra {

// The icons are made without a parent, so the host must delete them.
QtTrayHost::~QtTrayHost() { qDeleteAll(icons_); }

bool QtTrayHost::available() { return QSystemTrayIcon::isSystemTrayAvailable(); }

void QtTrayHost::add(const QString& id) {
    // A repeated id keeps its icon; inserting again would lose the old pointer and list the id
    // twice.
    if (icons_.contains(id)) return;
    auto* icon = new QSystemTrayIcon();
    connect(icon, &QSystemTrayIcon::activated, this, [this, id](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            emit clicked(id, StatusClick::primary, QCursor::pos());
        else if (reason == QSystemTrayIcon::Context)
            emit clicked(id, StatusClick::context, QCursor::pos());
    });
    icons_.insert(id, icon);
    order_ << id;
}

void QtTrayHost::remove(const QString& id) {
    // An unknown id takes out a null pointer, which delete ignores.
    delete icons_.take(id);
    order_.removeAll(id);
}

void QtTrayHost::setImage(const QString& id, const StatusItemIcon& image) {
    auto* icon = icons_.value(id);
    if (!icon) return;
    QIcon qicon;
    for (const QImage* i : {&image.small, &image.large})
        if (!i->isNull()) qicon.addPixmap(QPixmap::fromImage(*i));
    icon->setIcon(qicon);
    if (!icon->isVisible()) icon->show();
}

void QtTrayHost::setToolTip(const QString& id, const QString& title, const QString& text) {
    if (auto* icon = icons_.value(id)) icon->setToolTip(text.isEmpty() ? title : title + QLatin1Char('\n') + text);
}

} // namespace ovra
