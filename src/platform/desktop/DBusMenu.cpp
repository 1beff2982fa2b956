/*
 * Serves a flat status menu over D-Bus. DBusMenu turns the source's entries into protocol items
 * and remembers the last ones seen together with a revision number; DBusMenuAdaptor answers the
 * host's calls by asking it. Ids are positions in the list as it is at the time of the call, so an
 * id can mean another entry once the source changes. The stream operators give the types their
 * wire form, and the DBusMenu constructor registers them before any call can arrive.
 */
#include "platform/desktop/DBusMenu.h"

#include "platform/desktop/DBusStructure.h"

#include <QDBusMetaType>
#include <QTimer>

namespace ovra {

namespace {

using Shortcut = QList<QStringList>;

// "Ctrl+Q" as the protocol writes a key combination: [["Control", "Q"]].
Shortcut shortcutOf(const QString& text) {
    // An empty outer list tells propertiesOf() to leave the shortcut out.
    if (text.isEmpty()) return {};
    QStringList keys;
    for (const auto& part : text.split(QLatin1Char('+'), Qt::SkipEmptyParts)) {
        if (part == u"Ctrl")
            keys << QStringLiteral("Control");
        else if (part == u"Meta")
            keys << QStringLiteral("Super");
        else
            keys << part;
    }
    // Splitting drops the empty parts, and a plus key with them: "Ctrl++" leaves only "Control",
    // and this puts the key back to give [["Control", "+"]].
    if (text.endsWith(QStringLiteral("++"))) keys << QStringLiteral("+");
    return {keys};
}

} // namespace

QDBusArgument& operator<<(QDBusArgument& a, const DBusMenuLayout& v) {
    a.beginStructure();
    a << v.id << v.properties;
    // Children travel as variants because a D-Bus signature cannot contain itself; the whole
    // structure is (ia{sv}av) at every depth.
    a.beginArray(qMetaTypeId<QDBusVariant>());
    for (const auto& child : v.children) a << QDBusVariant(QVariant::fromValue(child));
    a.endArray();
    a.endStructure();
    return a;
}

const QDBusArgument& operator>>(const QDBusArgument& a, DBusMenuLayout& v) {
    a.beginStructure();
    a >> v.id >> v.properties;
    v.children.clear();
    a.beginArray();
    while (!a.atEnd()) {
        QDBusVariant child;
        a >> child;
        const QVariant inner = child.variant();
        DBusMenuLayout item;
        // A child that came over the bus is still an unread QDBusArgument, which this same
        // operator then reads recursively. One stored in the variant by this process is already a
        // DBusMenuLayout.
        if (inner.userType() == qMetaTypeId<QDBusArgument>())
            inner.value<QDBusArgument>() >> item;
        else
            item = inner.value<DBusMenuLayout>();
        v.children << item;
    }
    a.endArray();
    a.endStructure();
    return a;
}

QDBusArgument& operator<<(QDBusArgument& a, const DBusMenuProperties& v) { return writeDBusStructure(a, v.id, v.properties); }

const QDBusArgument& operator>>(const QDBusArgument& a, DBusMenuProperties& v) {
    return readDBusStructure(a, v.id, v.properties);
}

QDBusArgument& operator<<(QDBusArgument& a, const DBusMenuRemoved& v) { return writeDBusStructure(a, v.id, v.names); }

const QDBusArgument& operator>>(const QDBusArgument& a, DBusMenuRemoved& v) { return readDBusStructure(a, v.id, v.names); }

QDBusArgument& operator<<(QDBusArgument& a, const DBusMenuEvent& v) {
    return writeDBusStructure(a, v.id, v.eventId, v.data, v.timestamp);
}

const QDBusArgument& operator>>(const QDBusArgument& a, DBusMenuEvent& v) {
    return readDBusStructure(a, v.id, v.eventId, v.data, v.timestamp);
}

void registerDBusMenuTypes() {
    // The static's initialiser does the registration once, however many menus are made.
    static const bool once = [] {
        qDBusRegisterMetaType<DBusMenuLayout>();
        qDBusRegisterMetaType<DBusMenuProperties>();
        qDBusRegisterMetaType<DBusMenuPropertiesList>();
        qDBusRegisterMetaType<DBusMenuRemoved>();
        qDBusRegisterMetaType<DBusMenuRemovedList>();
        qDBusRegisterMetaType<DBusMenuEvent>();
        qDBusRegisterMetaType<DBusMenuEventList>();
        qDBusRegisterMetaType<Shortcut>();
        qDBusRegisterMetaType<QList<int>>();
        return true;
    }();
    (void)once;
}

DBusMenu::DBusMenu(const StatusMenuSource* source, QObject* parent) : QObject(parent), source_(source) {
    registerDBusMenuTypes();
}

// Tests the pointer before the callable behind it, so a null pointer gives an empty menu too.
QList<StatusMenuEntry> DBusMenu::entries() const { return source_ && *source_ ? (*source_)() : QList<StatusMenuEntry>{}; }

QVariantMap DBusMenu::propertiesOf(const StatusMenuEntry& e) {
    // Even a separator has a non-empty map, which is why the adaptor can take an empty one as the
    // sign of an unknown id.
    if (e.separator) return {{QStringLiteral("type"), QStringLiteral("separator")}};
    QVariantMap p{{QStringLiteral("label"), e.title}, {QStringLiteral("enabled"), true}, {QStringLiteral("visible"), true}};
    if (const auto keys = shortcutOf(e.shortcut); !keys.isEmpty())
        p.insert(QStringLiteral("shortcut"), QVariant::fromValue(keys));
    return p;
}

DBusMenuLayout DBusMenu::layout() const {
    DBusMenuLayout root{0, {{QStringLiteral("children-display"), QStringLiteral("submenu")}}, {}};
    const auto list = entries();
    // Three entries get the ids 1, 2 and 3; properties() and activate() undo this with id - 1.
    for (int i = 0; i < list.size(); ++i) root.children << DBusMenuLayout{i + 1, propertiesOf(list[i]), {}};
    return root;
}

QVariantMap DBusMenu::properties(int id) const {
    if (id == 0) return layout().properties;
    const auto list = entries();
    if (id < 1 || id > list.size()) return {};
    return propertiesOf(list[id - 1]);
}

bool DBusMenu::knows(int id) const { return id == 0 || (id >= 1 && id <= entries().size()); }

// The empty optional keeps an undefined name apart from a defined one whose default is an empty
// text, such as "label".
std::optional<QVariant> DBusMenu::defaultOf(const QString& name) {
    static const QVariantMap defaults{
        {QStringLiteral("type"), QStringLiteral("standard")},
        {QStringLiteral("label"), QString()},
        {QStringLiteral("enabled"), true},
        {QStringLiteral("visible"), true},
        {QStringLiteral("icon-name"), QString()},
        {QStringLiteral("icon-data"), QByteArray()},
        {QStringLiteral("shortcut"), QVariant::fromValue(Shortcut())},
        {QStringLiteral("toggle-type"), QString()},
        {QStringLiteral("toggle-state"), -1},
        {QStringLiteral("children-display"), QString()},
        {QStringLiteral("disposition"), QStringLiteral("normal")},
        {QStringLiteral("accessible-desc"), QString()},
    };
    const auto found = defaults.constFind(name);
    if (found == defaults.constEnd()) return std::nullopt;
    return *found;
}

bool DBusMenu::activate(int id) {
    const auto list = entries();
    if (id < 1 || id > list.size() || list[id - 1].separator || !list[id - 1].trigger) return false;
    // Not inside the host's call: a command may quit or open a window.
    QTimer::singleShot(0, this, [trigger = list[id - 1].trigger] { trigger(); });
    // True means queued, not yet run. The lambda holds its own copy of the command, so a change of
    // the list before then does not matter, and with this object as context the call is dropped if
    // the menu is destroyed first.
    return true;
}

// Compares what a host would see, so a new command behind an unchanged title does not count as a
// change. The first list found is only recorded: there is no earlier one to replace, and the
// revision stays at 1.
bool DBusMenu::refresh() {
    QList<QVariantMap> now;
    for (const auto& e : entries()) now << propertiesOf(e);
    if (now == shown_) return false;
    const bool first = shown_.isEmpty();
    // Stored before the signal goes out, so a slot that calls refresh() again finds nothing
    // changed and does not signal in a loop.
    shown_ = now;
    if (first) return false;
    ++revision_;
    // Parent 0 is the root: the host is to fetch the whole menu again.
    emit layoutUpdated(revision_, 0);
    return true;
}

DBusMenuAdaptor::DBusMenuAdaptor(DBusMenu* menu) : QDBusAbstractAdaptor(menu), menu_(menu) {
    // Automatic relaying pairs signals by equal names, and layoutUpdated differs from
    // LayoutUpdated in case, so the connection is made by hand.
    setAutoRelaySignals(false);
    connect(menu, &DBusMenu::layoutUpdated, this, &DBusMenuAdaptor::LayoutUpdated);
}

// Refreshing first makes the returned revision belong to the entries laid out here. Depth and
// property names are ignored; an id other than 0 comes back without children, since entries have
// none.
uint DBusMenuAdaptor::GetLayout(int parentId, int, const QStringList&, DBusMenuLayout& layout) {
    menu_->refresh();
    const auto root = menu_->layout();
    if (parentId == 0) {
        layout = root;
    } else {
        layout = {parentId, menu_->properties(parentId), {}};
    }
    return menu_->revision();
}

// Unknown ids are left out of the reply: with three entries, asking for 0, 2 and 9 returns items
// for 0 and 2. An empty list of names means all properties.
DBusMenuPropertiesList DBusMenuAdaptor::GetGroupProperties(const QList<int>& ids, const QStringList& names) {
    DBusMenuPropertiesList out;
    for (int id : ids) {
        QVariantMap p = menu_->properties(id);
        if (p.isEmpty() && id != 0) continue;
        // keys() returns a separate list, so p may shrink during the loop. An item left with no
        // properties is still reported.
        if (!names.isEmpty())
            for (const auto& key : p.keys())
                if (!names.contains(key)) p.remove(key);
        out << DBusMenuProperties{id, p};
    }
    return out;
}

QDBusVariant DBusMenuAdaptor::GetProperty(int id, const QString& name) {
    // An empty variant cannot go on the wire: a reply without a value would never leave, and the
    // caller would wait for its timeout. An unknown id or name reads as the property's default
    // (an empty text for a name the protocol does not define).
    const QVariant value = menu_->knows(id) ? menu_->properties(id).value(name) : QVariant();
    // "toggle-state" is in no entry's map, so asking for it falls through to the default, -1.
    if (value.isValid()) return QDBusVariant(value);
    return QDBusVariant(DBusMenu::defaultOf(name).value_or(QVariant(QString())));
}

void DBusMenuAdaptor::Event(int id, const QString& eventId, const QDBusVariant&, uint) {
    // activate() refuses the root, separators and unknown ids, so a click on one of them does
    // nothing.
    if (eventId == u"clicked") menu_->activate(id);
    if (eventId == u"opened" && id == 0) emit menu_->opened();
}

QList<int> DBusMenuAdaptor::EventGroup(const DBusMenuEventList& events) {
    QList<int> errors;
    for (const auto& e : events) {
        // Unknown ids are collected while the other events still run. A click on a separator is no
        // error, although it starts nothing.
        if (e.id < 0 || (e.id > 0 && menu_->properties(e.id).isEmpty()))
            errors << e.id;
        else if (e.eventId == u"clicked")
            menu_->activate(e.id);
        else if (e.eventId == u"opened" && e.id == 0)
            emit menu_->opened();
    }
    return errors;
}

bool DBusMenuAdaptor::AboutToShow(int id) {
    // Signalled before the refresh, so that entries changed by a directly connected slot already
    // count in the answer.
    if (id == 0) emit menu_->opened();
    return menu_->refresh();
}

QList<int> DBusMenuAdaptor::AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors) {
    idErrors.clear();
    if (ids.contains(0)) emit menu_->opened();
    // A change is reported as the root alone, which covers all entries; unknown ids are not
    // reported as errors.
    return menu_->refresh() ? QList<int>{0} : QList<int>{};
}

} // namespace ovra
