/*
 * Keeps only the list of item ids, so items() still answers correctly while images, tool tips and
 * labels are dropped.
 */
#pragma once
// No tray on this desktop: items are accepted and shown nowhere.
#include "platform/desktop/StatusItemHost.h"

namespace ovra {

class NullStatusHost final : public StatusItemHost {
    Q_OBJECT
public:
    using StatusItemHost::StatusItemHost;
    bool hasTray() const override { return false; }
    void add(const QString& id) override {
        // A repeated id is ignored, so each id is listed once, in the order of its first add.
        if (!ids_.contains(id)) ids_ << id;
    }
    void remove(const QString& id) override { ids_.removeAll(id); }
    void setImage(const QString&, const StatusItemIcon&) override {}
    void setToolTip(const QString&, const QString&, const QString&) override {}
    void setLabel(const QString&, const QString&) override {}
    QStringList items() const override { return ids_; }

private:
    QStringList ids_;
};

} // namespace ovra
