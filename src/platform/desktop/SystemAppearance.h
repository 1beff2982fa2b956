#pragma once
// The desktop's colour-scheme and animation preferences, read from the XDG settings portal
// (org.freedesktop.portal.Settings) and followed through its SettingChanged signal.
#include <QDBusConnection>
#include <QObject>
#include <QVariant>

#include <optional>

class QDBusMessage;
class QDBusServiceWatcher;

namespace ovra {

class SystemAppearance : public QObject {
    Q_OBJECT
public:
    // Asks the portal without waiting for it: each answer, however late (a portal the session
    // starts at first login takes its time), and each later change emits changed(). Without a
    // portal both answers stay unknown. GUI thread.
    explicit SystemAppearance(const QDBusConnection& bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);
    ~SystemAppearance() override;

    // True for dark, false for light, nothing when the desktop states no preference.
    std::optional<bool> prefersDark() const { return prefersDark_; }
    // True when the desktop turned animations off; nothing when it does not say.
    std::optional<bool> reduceMotion() const { return gnomeReduce_ ? gnomeReduce_ : kdeReduce_; }
    // Whether the portal's changes reach this object (the bus took the signal's match rule).
    bool followsChanges() const { return followsChanges_; }

    // Asks the portal again; the answers arrive as changed().
    void refresh();

    // Decoders of the portal's values (nested variants are unwrapped).
    static std::optional<bool> darkFromColorScheme(const QVariant& value); // 1 dark, 2 light, 0 none
    static std::optional<bool> reduceFromEnableAnimations(const QVariant& value);
    static std::optional<bool> reduceFromAnimationFactor(const QVariant& value);
    static QVariant unwrap(QVariant value);

signals:
    void changed();

private slots:
    // Takes the whole message: a slot naming QDBusVariant is refused by QDBusConnection::connect
    // where that type is not registered by name, and the signal is then never delivered.
    void onSettingChanged(const QDBusMessage& message);

private:
    void ask(const QString& ns, const QString& key);
    // Applies one value and emits changed() when a preference moved.
    void settle(const QString& ns, const QString& key, const QVariant& value);
    void apply(const QString& ns, const QString& key, const QVariant& value);

    QDBusConnection bus_;
    QDBusServiceWatcher* portalWatcher_ = nullptr;
    bool followsChanges_ = false;
    std::optional<bool> prefersDark_;
    std::optional<bool> gnomeReduce_;
    std::optional<bool> kdeReduce_;
};

} // namespace ovra
