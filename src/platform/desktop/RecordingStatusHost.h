/*
 * Stores the latest image, tool tip and label per id and counts the calls that took effect. order_
 * keeps the ids in the order they were added and items_ their contents; add() and remove() change
 * both together. Input from the tray's side is played with setHasTray() and click(), which emit
 * the matching signals.
 */
#pragma once
// A tray for tests: keeps what each item was given and counts the calls; click() plays a click.
#include "platform/desktop/StatusItemHost.h"

#include <QHash>

#include <utility>

namespace ovra {

class RecordingStatusHost final : public StatusItemHost {
    Q_OBJECT
public:
    struct Item {
        StatusItemIcon icon;
        QString toolTipTitle, toolTip, label;
        int imageUpdates = 0, toolTipUpdates = 0, labelUpdates = 0;
    };

    using StatusItemHost::StatusItemHost;
    bool hasTray() const override { return tray_; }
    void setHasTray(bool tray) {
        // exchange() returns the old value, so the signal is sent only on a real change, when
        // tray_ already holds the new state.
        if (std::exchange(tray_, tray) != tray) emit trayChanged();
    }
    void add(const QString& id) override {
        if (order_.contains(id)) return;
        order_ << id;
        items_.insert(id, {});
        ++adds;
    }
    void remove(const QString& id) override {
        if (order_.removeAll(id)) ++removes;
        items_.remove(id);
    }
    void setImage(const QString& id, const StatusItemIcon& icon) override {
        // Without this check, items_[id] would create an entry that order_ does not list.
        if (!items_.contains(id)) return;
        items_[id].icon = icon;
        ++items_[id].imageUpdates;
    }
    void setToolTip(const QString& id, const QString& title, const QString& text) override {
        if (!items_.contains(id)) return;
        items_[id].toolTipTitle = title;
        items_[id].toolTip = text;
        ++items_[id].toolTipUpdates;
    }
    void setLabel(const QString& id, const QString& text) override {
        if (!items_.contains(id)) return;
        items_[id].label = text;
        ++items_[id].labelUpdates;
    }
    QStringList items() const override { return order_; }

    // Null for an unknown id. The pointer leads into the hash, so do not keep it across add() or
    // remove().
    const Item* item(const QString& id) const {
        const auto it = items_.constFind(id);
        return it == items_.constEnd() ? nullptr : &*it;
    }
    void click(const QString& id, StatusClick kind, std::optional<QPoint> anchor = std::nullopt) {
        emit clicked(id, kind, anchor);
    }

    int adds = 0, removes = 0;

private:
    bool tray_ = true;
    QStringList order_;
    QHash<QString, Item> items_;
};

} // namespace ovra
