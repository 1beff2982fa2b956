/*
 * Converts images to and from the pixmaps a tray host reads, and puts one tray item on the bus
 * connection it is given. The constructor exports a menu object and the item object, then claims
 * the bus name; hosts reach the item through its adaptor. Setters store a value before they
 * signal, because a host answers the signal by reading the property back. The destructor withdraws
 * the name before the objects, so the name never stands without them.
 */
#include "platform/desktop/SniItem.h"

#include "platform/desktop/DBusMenu.h"
#include "platform/desktop/DBusStructure.h"

#include <QDBusMetaType>
#include <QtEndian>

namespace ovra {

SniPixmap toSniPixmap(const QImage& image) {
    SniPixmap out;
    if (image.isNull()) return out;
    // ARGB32 has straight alpha, so a premultiplied image is converted back here; each pixel is
    // then one QRgb, which the loop relies on.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    out.width = argb.width();
    out.height = argb.height();
    out.bytes.resize(static_cast<qsizetype>(out.width) * out.height * 4);
    auto* dst = reinterpret_cast<quint32*>(out.bytes.data());
    for (int y = 0; y < argb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        // A QRgb is the number 0xAARRGGBB, so half-transparent red 0x80FF0000 is stored as the
        // bytes 80 FF 00 00 whatever the machine's byte order.
        for (int x = 0; x < argb.width(); ++x) *dst++ = qToBigEndian<quint32>(line[x]);
    }
    return out;
}

QImage fromSniPixmap(const SniPixmap& pixmap) {
    // The loop below reads four bytes per pixel unchecked, so the size must match exactly: 22 x 22
    // needs 1936 bytes.
    if (pixmap.width <= 0 || pixmap.height <= 0 ||
        pixmap.bytes.size() != static_cast<qsizetype>(pixmap.width) * pixmap.height * 4)
        return {};
    QImage image(pixmap.width, pixmap.height, QImage::Format_ARGB32);
    const auto* src = reinterpret_cast<const quint32*>(pixmap.bytes.constData());
    for (int y = 0; y < pixmap.height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < pixmap.width; ++x) line[x] = qFromBigEndian<quint32>(*src++);
    }
    return image;
}

// Writing and reading name the members in the same order; it is the layout on the bus, so the two
// operators must change together.
QDBusArgument& operator<<(QDBusArgument& a, const SniPixmap& p) { return writeDBusStructure(a, p.width, p.height, p.bytes); }

const QDBusArgument& operator>>(const QDBusArgument& a, SniPixmap& p) { return readDBusStructure(a, p.width, p.height, p.bytes); }

QDBusArgument& operator<<(QDBusArgument& a, const SniToolTip& t) {
    return writeDBusStructure(a, t.iconName, t.icon, t.title, t.text);
}

const QDBusArgument& operator>>(const QDBusArgument& a, SniToolTip& t) {
    return readDBusStructure(a, t.iconName, t.icon, t.title, t.text);
}

void registerSniTypes() {
    static const bool once = [] {
        qDBusRegisterMetaType<SniPixmap>();
        qDBusRegisterMetaType<SniPixmaps>();
        qDBusRegisterMetaType<SniToolTip>();
        return true;
    }();
    (void)once;
}

SniItem::SniItem(QString id, QString title, QString service, QDBusConnection connection, const StatusMenuSource* menu,
                 QObject* parent)
    : QObject(parent),
      id_(std::move(id)),
      title_(std::move(title)),
      service_(std::move(service)),
      connection_(std::move(connection)) {
    registerSniTypes();
    auto* adaptor = new SniItemAdaptor(this);
    connect(this, &SniItem::newIcon, adaptor, &SniItemAdaptor::NewIcon);
    connect(this, &SniItem::newToolTip, adaptor, &SniItemAdaptor::NewToolTip);
    connect(this, &SniItem::newLabel, adaptor, &SniItemAdaptor::XAyatanaNewLabel);
    // The menu first: a host that sees the item may ask for its menu at once.
    auto* dbusMenu = new DBusMenu(menu, this);
    new DBusMenuAdaptor(dbusMenu);
    connect(dbusMenu, &DBusMenu::opened, this, &SniItem::menuOpened);
    // The name comes last, so a host that sees it finds both objects in place. Each step runs only
    // if the one before succeeded, and exported() tells whether all did.
    exported_ = connection_.isConnected() &&
                connection_.registerObject(QString::fromLatin1(DBusMenu::path), dbusMenu, QDBusConnection::ExportAdaptors) &&
                connection_.registerObject(QStringLiteral("/StatusNotifierItem"), this, QDBusConnection::ExportAdaptors) &&
                connection_.registerService(service_);
}

void SniItem::activate(int x, int y, const QDBusMessage& call) {
    if (!activationAnswered_) {
        // The name under which GLib carries its "operation was cancelled" error (G_IO_ERROR,
        // code 19) across the bus, so that a GLib caller gets that very error back.
        static const QString cancelled = QStringLiteral("org.gtk.GDBus.UnmappedGError.Quark._g_2dio_2derror_2dquark.Code19");
        // Keeps Qt from sending its own empty success reply when the slot returns, which would
        // tell the host that the call was done.
        call.setDelayedReply(true);
        connection_.send(call.createErrorReply(cancelled, QStringLiteral("the item shows its panel")));
    }
    // Emitted in both cases: the answer only steers the host, the click counts either way.
    emit activated(x, y);
}

SniItem::~SniItem() {
    if (!connection_.isConnected()) return;
    connection_.unregisterService(service_);
    connection_.unregisterObject(QStringLiteral("/StatusNotifierItem"));
    connection_.unregisterObject(QString::fromLatin1(DBusMenu::path));
}

void SniItem::setIcon(const SniPixmaps& pixmaps) {
    if (pixmaps == icon_) return;
    icon_ = pixmaps;
    emit newIcon();
}

void SniItem::setToolTip(const QString& title, const QString& text) {
    if (title == toolTipTitle_ && text == toolTipText_) return;
    toolTipTitle_ = title;
    toolTipText_ = text;
    emit newToolTip();
}

void SniItem::setLabel(const QString& label) {
    if (label == label_) return;
    label_ = label;
    emit newLabel(label_, label_);
}

// The constructor of SniItem connects the signals by hand: newIcon and NewIcon differ in name, so
// a relay by name would not pair them.
SniItemAdaptor::SniItemAdaptor(SniItem* item) : QDBusAbstractAdaptor(item), item_(item) { setAutoRelaySignals(false); }

} // namespace ovra
