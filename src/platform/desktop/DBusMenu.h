#pragma once
// A com.canonical.dbusmenu object: the flat menu of a status item, which tray hosts fetch and
// open themselves on a right click. Entry n of the source has id n + 1 (0 is the root); the
// layout is built from the source on every request, so titles follow the current language.
// A "clicked" event runs the entry's command from the event loop, after the call returned.
// Internal to SniHost. GUI thread only.
#include "platform/desktop/StatusItemHost.h"

#include <QDBusAbstractAdaptor>
#include <QDBusArgument>
#include <QDBusVariant>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace ovra {

struct DBusMenuLayout {
    int id = 0;
    QVariantMap properties;
    QList<DBusMenuLayout> children;
};

struct DBusMenuProperties {
    int id = 0;
    QVariantMap properties;
};
using DBusMenuPropertiesList = QList<DBusMenuProperties>;

struct DBusMenuRemoved {
    int id = 0;
    QStringList names;
};
using DBusMenuRemovedList = QList<DBusMenuRemoved>;

struct DBusMenuEvent {
    int id = 0;
    QString eventId;
    QDBusVariant data;
    uint timestamp = 0;
};
using DBusMenuEventList = QList<DBusMenuEvent>;

QDBusArgument& operator<<(QDBusArgument& a, const DBusMenuLayout& v);
const QDBusArgument& operator>>(const QDBusArgument& a, DBusMenuLayout& v);
QDBusArgument& operator<<(QDBusArgument& a, const DBusMenuProperties& v);
const QDBusArgument& operator>>(const QDBusArgument& a, DBusMenuProperties& v);
QDBusArgument& operator<<(QDBusArgument& a, const DBusMenuRemoved& v);
const QDBusArgument& operator>>(const QDBusArgument& a, DBusMenuRemoved& v);
QDBusArgument& operator<<(QDBusArgument& a, const DBusMenuEvent& v);
const QDBusArgument& operator>>(const QDBusArgument& a, DBusMenuEvent& v);
void registerDBusMenuTypes();

class DBusMenu : public QObject {
    Q_OBJECT
public:
    static constexpr const char* path = "/MenuBar";
    // `source` is read on every request; an empty source gives an empty menu.
    explicit DBusMenu(const StatusMenuSource* source, QObject* parent = nullptr);

    // The menu as the protocol lays it out (root 0 with one child per entry).
    DBusMenuLayout layout() const;
    QVariantMap properties(int id) const;
    // Whether `id` names the root or an entry.
    bool knows(int id) const;
    // What an entry that leaves property `name` out means by it; nothing for a name the
    // protocol does not define.
    static std::optional<QVariant> defaultOf(const QString& name);
    // Runs entry `id`'s command (queued); false for an id that names no command.
    bool activate(int id);
    uint revision() const { return revision_; }
    // Whether the entries changed since the last layout a host fetched (the revision moves on).
    bool refresh();

signals:
    void layoutUpdated(uint revision, int parent);
    // A host shows the menu (or is about to).
    void opened();

private:
    QList<StatusMenuEntry> entries() const;
    static QVariantMap propertiesOf(const StatusMenuEntry& e);

    const StatusMenuSource* source_; // not owned: the host's menu source
    uint revision_ = 1;
    QList<QVariantMap> shown_;
};

// Every call is answered at once: a property an entry leaves out, or asked of an unknown id,
// comes back as its default.
class DBusMenuAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.canonical.dbusmenu")
    Q_PROPERTY(uint Version READ version)
    Q_PROPERTY(QString TextDirection READ textDirection)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(QStringList IconThemePath READ iconThemePath)
public:
    explicit DBusMenuAdaptor(DBusMenu* menu);
    uint version() const { return 3; }
    QString textDirection() const { return QStringLiteral("ltr"); }
    QString status() const { return QStringLiteral("normal"); }
    QStringList iconThemePath() const { return {}; }

public slots:
    uint GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames, ovra::DBusMenuLayout& layout);
    ovra::DBusMenuPropertiesList GetGroupProperties(const QList<int>& ids, const QStringList& propertyNames);
    QDBusVariant GetProperty(int id, const QString& name);
    void Event(int id, const QString& eventId, const QDBusVariant& data, uint timestamp);
    QList<int> EventGroup(const ovra::DBusMenuEventList& events);
    bool AboutToShow(int id);
    QList<int> AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors);

signals:
    void ItemsPropertiesUpdated(const ovra::DBusMenuPropertiesList& updatedProps, const ovra::DBusMenuRemovedList& removedProps);
    void LayoutUpdated(uint revision, int parent);
    void ItemActivationRequested(int id, uint timestamp);

private:
    DBusMenu* menu_;
};

} // namespace ovra

Q_DECLARE_METATYPE(ovra::DBusMenuLayout)
Q_DECLARE_METATYPE(ovra::DBusMenuProperties)
Q_DECLARE_METATYPE(ovra::DBusMenuPropertiesList)
Q_DECLARE_METATYPE(ovra::DBusMenuRemoved)
Q_DECLARE_METATYPE(ovra::DBusMenuRemovedList)
Q_DECLARE_METATYPE(ovra::DBusMenuEvent)
Q_DECLARE_METATYPE(ovra::DBusMenuEventList)
