#pragma once
// The desktop's colour-scheme and animation preferences, read from the XDG settings portal
// (org.freedesktop.portal.Settings) and followed through its SettingChanged signal.
#include <QDBusConnection>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QObject>
#include <QVariant>

#include <optional>

namespace ovra {

class SystemAppearance : public QObject {
    Q_OBJECT
public:
    // Reads once now; without a portal both answers stay unknown. GUI thread.
    explicit SystemAppearance(const QDBusConnection& bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);

    // True for dark, false for light, nothing when the desktop states no preference.
    std::optional<bool> prefersDark() const { return prefersDark_; }
    // True when the desktop turned animations off; nothing when it does not say.
    std::optional<bool> reduceMotion() const { return reduceMotion_; }

    void refresh();

    // Decoders of the portal's values (nested variants are unwrapped).
    static std::optional<bool> darkFromColorScheme(const QVariant& value); // 1 dark, 2 light, 0 none
    static std::optional<bool> reduceFromEnableAnimations(const QVariant& value);
    static std::optional<bool> reduceFromAnimationFactor(const QVariant& value);
    static QVariant unwrap(QVariant value);

signals:
    void changed();

private slots:
    void onSettingChanged(const QString& ns, const QString& key, const QDBusVariant& value);

private:
    // The portal's value of `key`, asked without waiting; answer() waits for it (nothing when
    // the portal does not say).
    QDBusPendingCall read(const QString& ns, const QString& key) const;
    static QVariant answer(QDBusPendingCall& call);
    void apply(const QString& ns, const QString& key, const QVariant& value);

    QDBusConnection bus_;
    std::optional<bool> prefersDark_;
    std::optional<bool> reduceMotion_;
};

} // namespace ovra
