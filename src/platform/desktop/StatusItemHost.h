#pragma once
// The tray: one square status item per id, drawn from an image at 1x and 2x, with a tooltip and
// an optional text label. Clicks come back with the click's screen point when the host gives
// one. Every item offers the same menu, which hosts open themselves (a D-Bus menu) or which the
// owner pops up on a context click. Implementations: StatusNotifierItem over D-Bus (SniHost),
// QSystemTrayIcon (QtTrayHost), none at all (NullHost), and a recording fake for tests.
// GUI thread only.
#include <QImage>
#include <QObject>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace ovra {

enum class StatusClick { primary, context };

// One line of the items' menu: a command with its title, or a separator.
struct StatusMenuEntry {
    QString title{};
    std::function<void()> trigger{}; // runs on the GUI thread, after the host's call returned
    QString shortcut{};              // the key equivalent as QKeySequence text ("Ctrl+Q"); may be empty
    bool separator = false;
};
// Builds the menu's entries when a host asks for them, so titles follow the current language.
using StatusMenuSource = std::function<QList<StatusMenuEntry>()>;

struct StatusItemIcon {
    QImage small; // one pixel per point (about 22 x 22)
    QImage large; // two pixels per point
};

class StatusItemHost : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // False when there is no tray to show items in (the app then keeps its window). A host
    // whose answer changes says so through trayChanged().
    virtual bool hasTray() const = 0;
    virtual void add(const QString& id) = 0;
    virtual void remove(const QString& id) = 0;
    virtual void setImage(const QString& id, const StatusItemIcon& icon) = 0;
    virtual void setToolTip(const QString& id, const QString& title, const QString& text) = 0;
    virtual void setLabel(const QString& id, const QString& text) = 0;
    // The menu of every item, present and future; a host without menus of its own ignores it.
    virtual void setMenu(StatusMenuSource source) { menu_ = std::move(source); }
    QList<StatusMenuEntry> menuEntries() const { return menu_ ? menu_() : QList<StatusMenuEntry>{}; }
    // The ids shown now, in the order they were added.
    virtual QStringList items() const = 0;

signals:
    void clicked(const QString& id, ovra::StatusClick kind, std::optional<QPoint> anchor);
    // The tray shows the menu of item `id` (hosts whose menus the app serves tell it).
    void menuOpened(const QString& id);
    // hasTray() gives another answer now.
    void trayChanged();

protected:
    StatusMenuSource menu_;
};

} // namespace ovra

Q_DECLARE_METATYPE(ovra::StatusClick)
