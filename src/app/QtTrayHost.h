#pragma once
// Status items through QSystemTrayIcon (Qt Widgets), for desktops with only an XEmbed tray. Qt gives no click
// position, so a click is anchored at the pointer. GUI thread only.
#include "platform/desktop/StatusItemHost.h"

#include <QHash>

class QSystemTrayIcon;

namespace ovra {

class QtTrayHost final : public StatusItemHost {
    Q_OBJECT
public:
    using StatusItemHost::StatusItemHost;
    ~QtTrayHost() override;
    static bool available();

    bool hasTray() const override { return true; }
    void add(const QString& id) override;
    void remove(const QString& id) override;
    void setImage(const QString& id, const StatusItemIcon& icon) override;
    void setToolTip(const QString& id, const QString& title, const QString& text) override;
    void setLabel(const QString&, const QString&) override {}
    QStringList items() const override { return order_; }

private:
    QStringList order_;
    QHash<QString, QSystemTrayIcon*> icons_;
};

} // namespace ovra
