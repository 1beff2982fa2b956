#include "platform/desktop/SystemAppearance.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusReply>

namespace ovra {

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kAppearance = QStringLiteral("org.freedesktop.appearance");
const QString kColorScheme = QStringLiteral("color-scheme");
const QString kGnome = QStringLiteral("org.gnome.desktop.interface");
const QString kEnableAnimations = QStringLiteral("enable-animations");
const QString kKde = QStringLiteral("org.kde.kdeglobals.KDE");
const QString kAnimationFactor = QStringLiteral("AnimationDurationFactor");

} // namespace

SystemAppearance::SystemAppearance(const QDBusConnection& bus, QObject* parent) : QObject(parent), bus_(bus) {
    if (!bus_.isConnected()) return;
    bus_.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
                 SLOT(onSettingChanged(QString, QString, QDBusVariant)));
    refresh();
}

QVariant SystemAppearance::unwrap(QVariant value) {
    for (int depth = 0; depth < 4; ++depth) {
        if (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
            value = value.value<QDBusVariant>().variant();
        else if (value.userType() == qMetaTypeId<QDBusArgument>()) {
            QDBusVariant inner;
            value.value<QDBusArgument>() >> inner;
            value = inner.variant();
        } else {
            break;
        }
    }
    return value;
}

std::optional<bool> SystemAppearance::darkFromColorScheme(const QVariant& raw) {
    const QVariant v = unwrap(raw);
    bool ok = false;
    const uint scheme = v.toUInt(&ok);
    if (!ok) return std::nullopt;
    if (scheme == 1) return true;
    if (scheme == 2) return false;
    return std::nullopt;
}

std::optional<bool> SystemAppearance::reduceFromEnableAnimations(const QVariant& raw) {
    const QVariant v = unwrap(raw);
    if (v.userType() != QMetaType::Bool) return std::nullopt;
    return !v.toBool();
}

std::optional<bool> SystemAppearance::reduceFromAnimationFactor(const QVariant& raw) {
    const QVariant v = unwrap(raw);
    bool ok = false;
    const double factor = v.toDouble(&ok);
    if (!ok) return std::nullopt;
    return factor <= 0.0;
}

QDBusPendingCall SystemAppearance::read(const QString& ns, const QString& key) const {
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Read"));
    call << ns << key;
    return bus_.asyncCall(call, 500);
}

QVariant SystemAppearance::answer(QDBusPendingCall& call) {
    call.waitForFinished();
    const QDBusMessage reply = call.reply();
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
    return reply.arguments().first();
}

void SystemAppearance::refresh() {
    if (!bus_.isConnected()) return;
    // The three questions go out together: the answers come in one round trip, not three.
    QDBusPendingCall scheme = read(kAppearance, kColorScheme);
    QDBusPendingCall gnome = read(kGnome, kEnableAnimations);
    QDBusPendingCall kde = read(kKde, kAnimationFactor);
    apply(kAppearance, kColorScheme, answer(scheme));
    const QVariant animations = answer(gnome);
    const QVariant factor = answer(kde);
    if (animations.isValid())
        apply(kGnome, kEnableAnimations, animations);
    else
        apply(kKde, kAnimationFactor, factor);
}

void SystemAppearance::apply(const QString& ns, const QString& key, const QVariant& value) {
    if (ns == kAppearance && key == kColorScheme)
        prefersDark_ = darkFromColorScheme(value);
    else if (ns == kGnome && key == kEnableAnimations)
        reduceMotion_ = reduceFromEnableAnimations(value);
    else if (ns == kKde && key == kAnimationFactor)
        reduceMotion_ = reduceFromAnimationFactor(value);
}

void SystemAppearance::onSettingChanged(const QString& ns, const QString& key, const QDBusVariant& value) {
    const auto dark = prefersDark_;
    const auto reduce = reduceMotion_;
    apply(ns, key, value.variant());
    if (dark != prefersDark_ || reduce != reduceMotion_) emit changed();
}

} // namespace ovra
