/*
 * Holds the state of one tray item and shows it to hosts over D-Bus. SniItem keeps the values and
 * emits plain Qt signals; SniItemAdaptor, its child, is the face on the bus: property reads go
 * straight to the item's getters, so nothing is cached twice, and incoming calls end as the item's
 * activated and contextMenuRequested signals. The item's change signals travel the other way,
 * through the adaptor to the host.
 */
#pragma once
// One StatusNotifierItem object and its D-Bus types (icon pixmaps, tooltip). Internal to SniHost.
#include "platform/desktop/StatusItemHost.h"

#include <QByteArray>
#include <QDBusAbstractAdaptor>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>

namespace ovra {

struct SniPixmap {
    int width = 0;
    int height = 0;
    QByteArray bytes; // ARGB32, network byte order
    bool operator==(const SniPixmap&) const = default;
};
using SniPixmaps = QList<SniPixmap>;

// The stream operators send the members in this order, icon name, pixmaps, title, text, which is
// the order a host expects.
struct SniToolTip {
    QString iconName;
    SniPixmaps icon;
    QString title;
    QString text;
};

// ARGB32 in network byte order, as the protocol carries it.
SniPixmap toSniPixmap(const QImage& image);
// Gives a null image when a dimension is not positive or the byte count is not width x height x 4.
QImage fromSniPixmap(const SniPixmap& pixmap);

QDBusArgument& operator<<(QDBusArgument& a, const SniPixmap& p);
const QDBusArgument& operator>>(const QDBusArgument& a, SniPixmap& p);
QDBusArgument& operator<<(QDBusArgument& a, const SniToolTip& t);
const QDBusArgument& operator>>(const QDBusArgument& a, SniToolTip& t);
// Registers once per process however often it is called; the SniItem constructor calls it before
// exporting, since Qt can marshal these types only once they are registered.
void registerSniTypes();

class SniItem : public QObject {
    Q_OBJECT
public:
    // `menu` (not owned, may be null) is the host's menu source, exported as the item's D-Bus menu.
    SniItem(QString id, QString title, QString service, QDBusConnection connection, const StatusMenuSource* menu = nullptr,
            QObject* parent = nullptr);
    ~SniItem() override;

    const QString& service() const { return service_; }
    QDBusConnection connection() const { return connection_; }
    // False when the connection was down, or when an object path or the bus name could not be
    // registered.
    bool exported() const { return exported_; }

    // Each setter signals the host only when the value changed.
    void setIcon(const SniPixmaps& pixmaps);
    void setToolTip(const QString& title, const QString& text);
    void setLabel(const QString& label);
    // Whether the Menu property names the exported menu (else "/NO_DBUSMENU": no menu).
    void setMenuExported(bool exported) { menuExported_ = exported; }
    bool menuExported() const { return menuExported_; }
    // Whether the host's Activate call is answered as done (else as cancelled, see SniHost).
    void setActivationAnswered(bool answered) { activationAnswered_ = answered; }
    // A host's Activate call: tells of the click and answers the caller.
    void activate(int x, int y, const QDBusMessage& call);

    QString id() const { return id_; }
    QString title() const { return title_; }
    SniPixmaps icon() const { return icon_; }
    SniToolTip toolTip() const { return {{}, {}, toolTipTitle_, toolTipText_}; }
    QString label() const { return label_; }

signals:
    void activated(int x, int y);
    void contextMenuRequested(int x, int y);
    // A host shows the item's menu.
    void menuOpened();
    void newIcon();
    void newToolTip();
    void newLabel(const QString& label, const QString& guide);

private:
    QString id_, title_, service_;
    QDBusConnection connection_;
    bool exported_ = false;
    // Until the owner says otherwise, the menu is offered and Activate is answered as done.
    bool menuExported_ = true;
    bool activationAnswered_ = true;
    SniPixmaps icon_;
    QString toolTipTitle_, toolTipText_, label_;
};

class SniItemAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_PROPERTY(QString Category READ category)
    Q_PROPERTY(QString Id READ id)
    Q_PROPERTY(QString Title READ title)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(int WindowId READ windowId)
    Q_PROPERTY(QString IconName READ emptyText)
    Q_PROPERTY(ovra::SniPixmaps IconPixmap READ iconPixmap)
    Q_PROPERTY(QString OverlayIconName READ emptyText)
    Q_PROPERTY(ovra::SniPixmaps OverlayIconPixmap READ noPixmaps)
    Q_PROPERTY(QString AttentionIconName READ emptyText)
    Q_PROPERTY(ovra::SniPixmaps AttentionIconPixmap READ noPixmaps)
    Q_PROPERTY(QString AttentionMovieName READ emptyText)
    Q_PROPERTY(QString IconThemePath READ emptyText)
    Q_PROPERTY(ovra::SniToolTip ToolTip READ toolTip)
    Q_PROPERTY(bool ItemIsMenu READ itemIsMenu)
    Q_PROPERTY(QDBusObjectPath Menu READ menu)
    Q_PROPERTY(QString XAyatanaLabel READ label)
    Q_PROPERTY(QString XAyatanaLabelGuide READ label)
public:
    explicit SniItemAdaptor(SniItem* item);

    QString category() const { return QStringLiteral("SystemServices"); }
    QString id() const { return item_->id(); }
    QString title() const { return item_->title(); }
    QString status() const { return QStringLiteral("Active"); }
    int windowId() const { return 0; }
    // With an empty IconName a host draws IconPixmap instead; the other textual icon properties
    // share this getter.
    QString emptyText() const { return {}; }
    SniPixmaps iconPixmap() const { return item_->icon(); }
    SniPixmaps noPixmaps() const { return {}; }
    SniToolTip toolTip() const { return item_->toolTip(); }
    // Tells hosts that the item takes Activate calls and is not merely a menu.
    bool itemIsMenu() const { return false; }
    QDBusObjectPath menu() const {
        // The first path must equal DBusMenu::path, under which the SniItem constructor registers
        // the menu. The menu object stays registered in both cases; only this property changes,
        // and without a signal, so a host learns of it at its next read.
        return QDBusObjectPath(item_->menuExported() ? QStringLiteral("/MenuBar") : QStringLiteral("/NO_DBUSMENU"));
    }
    QString label() const { return item_->label(); }

public slots:
    // Qt supplies the trailing message itself, so on the bus the method takes two integers; the
    // item needs the message to answer with an error.
    void Activate(int x, int y, const QDBusMessage& call) { item_->activate(x, y, call); }
    // An empty slot still gives the caller a normal reply, where a missing one would give an
    // unknown-method error.
    void SecondaryActivate(int, int) {}
    void ContextMenu(int x, int y) { emit item_->contextMenuRequested(x, y); }
    void Scroll(int, const QString&) {}

signals:
    // These signals belong to the interface hosts introspect. SniItem connects NewIcon, NewToolTip
    // and XAyatanaNewLabel; the values behind the others are fixed once the item is built.
    void NewTitle();
    void NewIcon();
    void NewAttentionIcon();
    void NewOverlayIcon();
    void NewToolTip();
    void NewStatus(const QString& status);
    void XAyatanaNewLabel(const QString& label, const QString& guide);

private:
    SniItem* item_;
};

} // namespace ovra

Q_DECLARE_METATYPE(ovra::SniPixmap)
Q_DECLARE_METATYPE(ovra::SniPixmaps)
Q_DECLARE_METATYPE(ovra::SniToolTip)
