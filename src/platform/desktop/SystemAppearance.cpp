/*
 * Keeps the desktop's dark and reduced-motion preferences current without blocking. Three settings
 * are requested from the portal at the start and again whenever the portal's name is registered;
 * replies and SettingChanged signals both pass through settle, which decodes the value, stores it
 * and emits changed() only if a public answer moved. Everything runs in the event loop of the
 * object's thread, so replies may arrive in any order, and each carries its own namespace and key.
 */
#include "platform/desktop/SystemAppearance.h"

#include "common/OvraLog.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDBusVariant>

namespace ovra {

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kAppearance = QStringLiteral("org.freedesktop.appearance");
const QString kColorScheme = QStringLiteral("color-scheme");
// GNOME and KDE keep the animation preference under keys of their own, so both are asked and
// stored apart.
const QString kGnome = QStringLiteral("org.gnome.desktop.interface");
const QString kEnableAnimations = QStringLiteral("enable-animations");
const QString kKde = QStringLiteral("org.kde.kdeglobals.KDE");
const QString kAnimationFactor = QStringLiteral("AnimationDurationFactor");
// The portal a session starts at first login may take seconds to answer its first call.
constexpr int kPortalPatienceMs = 30'000;

const Logger& appearanceLog() {
    static const Logger log{std::string(OvraLog::subsystem), "appearance"};
    return log;
}

} // namespace

SystemAppearance::SystemAppearance(const QDBusConnection& bus, QObject* parent) : QObject(parent), bus_(bus) {
    // Without a bus both preferences stay unknown and followsChanges() stays false.
    if (!bus_.isConnected()) return;
    // Subscribed before the first reading, so that a change made between the two is not lost.
    followsChanges_ = bus_.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), QStringLiteral("ssv"), this,
                                   SLOT(onSettingChanged(QDBusMessage)));
    if (!followsChanges_)
        appearanceLog().error("the bus refused the match for the settings portal's SettingChanged: dark and light "
                              "are read at start only");
    // A portal that starts after us (or restarts) is asked again.
    portalWatcher_ = new QDBusServiceWatcher(kService, bus_, QDBusServiceWatcher::WatchForRegistration, this);
    connect(portalWatcher_, &QDBusServiceWatcher::serviceRegistered, this, &SystemAppearance::refresh);
    refresh();
}

SystemAppearance::~SystemAppearance() = default;

QVariant SystemAppearance::unwrap(QVariant value) {
    // Each pass takes off one wrapper: a variant holding a variant holding the number 1 needs two
    // passes, and the third finds a plain value and stops. The bound of four ends the loop on
    // deeper nesting.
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
    // 0 and numbers above 2 count as no preference, like a value that is not a number.
    return std::nullopt;
}

std::optional<bool> SystemAppearance::reduceFromEnableAnimations(const QVariant& raw) {
    const QVariant v = unwrap(raw);
    // toBool would make an answer out of many other types, so only a real boolean is accepted.
    if (v.userType() != QMetaType::Bool) return std::nullopt;
    return !v.toBool();
}

std::optional<bool> SystemAppearance::reduceFromAnimationFactor(const QVariant& raw) {
    const QVariant v = unwrap(raw);
    bool ok = false;
    // Numeric text converts too: "0" gives 0.0 and so reduced motion, "0.5" gives false.
    const double factor = v.toDouble(&ok);
    if (!ok) return std::nullopt;
    return factor <= 0.0;
}

void SystemAppearance::ask(const QString& ns, const QString& key) {
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Read"));
    call << ns << key;
    // The watcher is a child of this object and the lambda is bound to it, so a reply that comes
    // after destruction calls nothing.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, kPortalPatienceMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, ns, key](QDBusPendingCallWatcher* answered) {
        answered->deleteLater();
        const QDBusMessage reply = answered->reply();
        // An error (a key this desktop does not keep, no portal) leaves what is known.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return;
        settle(ns, key, reply.arguments().first());
    });
}

void SystemAppearance::refresh() {
    if (!bus_.isConnected()) return;
    ask(kAppearance, kColorScheme);
    ask(kGnome, kEnableAnimations);
    ask(kKde, kAnimationFactor);
}

void SystemAppearance::settle(const QString& ns, const QString& key, const QVariant& value) {
    // The public answers are compared, not the stored fields. If GNOME has said false, a KDE
    // factor of 0 changes kdeReduce_ but reduceMotion() stays false, and changed() is not emitted.
    const auto dark = prefersDark();
    const auto reduce = reduceMotion();
    apply(ns, key, value);
    if (dark != prefersDark() || reduce != reduceMotion()) emit changed();
}

void SystemAppearance::apply(const QString& ns, const QString& key, const QVariant& value) {
    // A value that does not decode clears the stored preference, unlike an error reply, which
    // never gets here. Other settings, which SettingChanged also reports, are ignored.
    if (ns == kAppearance && key == kColorScheme)
        prefersDark_ = darkFromColorScheme(value);
    else if (ns == kGnome && key == kEnableAnimations)
        gnomeReduce_ = reduceFromEnableAnimations(value);
    else if (ns == kKde && key == kAnimationFactor)
        kdeReduce_ = reduceFromAnimationFactor(value);
}

void SystemAppearance::onSettingChanged(const QDBusMessage& message) {
    const auto args = message.arguments();
    if (args.size() != 3) return;
    settle(args[0].toString(), args[1].toString(), args[2]);
}

} // namespace ovra
