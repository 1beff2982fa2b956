#pragma once
// Status items as StatusNotifierItems on the session bus: each item owns its own connection
// and the name "org.kde.StatusNotifierItem-<pid>-<n>", exposes its icon as ARGB32 pixmaps at 1x
// and 2x, a tooltip, the Ayatana label and the host's menu as a com.canonical.dbusmenu object
// (the "Menu" property), and registers its connection's unique name with
// org.kde.StatusNotifierWatcher (again whenever a watcher appears). The menu is offered to
// hosts that open it on a context click only (menuForHost). Activate(x, y) is a primary
// click and ContextMenu(x, y) a context click, both anchored at that screen point; a host that
// stops calling Activate on a single click once a call succeeded has its calls answered as
// cancelled (activationAnswered). A new icon
// whose bytes equal the shown one sends no NewIcon. GUI thread only.
#include "platform/desktop/StatusItemHost.h"

#include <QDBusConnection>
#include <QHash>

#include <functional>
#include <memory>

class QDBusServiceWatcher;

namespace ovra {

class SniItem;

class SniHost final : public StatusItemHost {
    Q_OBJECT
public:
    struct Options {
        QString busAddress{};       // empty: the session bus
        QString idPrefix = "ovra-"; // the items' Id is the prefix and the item id
        QString title = "Ovra";
        // The name of the program that owns the watcher; empty: asked of the bus and the system.
        std::function<QString()> watcherProgram{};
    };
    static constexpr const char* watcherService = "org.kde.StatusNotifierWatcher";
    static constexpr const char* watcherPath = "/StatusNotifierWatcher";
    static constexpr const char* itemPath = "/StatusNotifierItem";

    explicit SniHost(Options options, QObject* parent = nullptr);
    ~SniHost() override;

    // Whether the items offer their menu to the host of the watcher `program`. A host that opens
    // an item's menu on a primary click when it has one (GNOME Shell's) gets none: a click then
    // activates the item, whose owner pops its own menu on a context click.
    static bool menuForHost(const QString& program);
    // Whether an Activate call of the host of the watcher `program` is answered as done. GNOME
    // Shell's host calls Activate for a single click only while it does not know that the item
    // activates (it counts a click's press and release as two clicks until then); once a call
    // succeeded it calls it for a double click only. Its calls are answered as cancelled, which
    // it takes for neither a success nor a fault, so each click calls it.
    static bool activationAnswered(const QString& program);
    // Whether a watcher owns its name on `bus`.
    static bool watcherPresent(const QDBusConnection& bus);

    bool hasTray() const override { return true; }
    void add(const QString& id) override;
    void remove(const QString& id) override;
    void setImage(const QString& id, const StatusItemIcon& icon) override;
    void setToolTip(const QString& id, const QString& title, const QString& text) override;
    void setLabel(const QString& id, const QString& text) override;
    QStringList items() const override { return order_; }

    // The bus name an item owns (empty for an unknown id).
    QString serviceName(const QString& id) const;
    // Registrations the watcher accepted so far (counts re-registrations).
    int registrations() const { return registrations_; }

signals:
    void registered(const QString& id);

private:
    QDBusConnection bus() const;
    void registerWithWatcher(const QString& id);
    // The program that owns the watcher now (empty: unknown).
    QString watcherProgram() const;

    Options options_;
    QDBusConnection control_;
    std::unique_ptr<QDBusServiceWatcher> watcher_;
    QStringList order_;
    QHash<QString, SniItem*> items_;
    int serial_ = 0;
    int registrations_ = 0;
};

} // namespace ovra
