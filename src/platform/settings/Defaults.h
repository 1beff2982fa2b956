#pragma once
// The user's settings: an INI file behind typed getters that take the caller's default,
// JSON values stored as bytes, and a changed(key) signal. Thread-safe.
#include <QByteArray>
#include <QMutex>
#include <QObject>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>

namespace ovra {

class Defaults : public QObject {
    Q_OBJECT
public:
    // Opens (or creates on first write) the settings file at `filePath`.
    explicit Defaults(const QString& filePath, QObject* parent = nullptr);
    // The user's own settings file (AppPaths::configFile).
    static std::shared_ptr<Defaults> openUserDefaults();

    bool contains(const QString& key) const;
    // Every stored key, as read from the file now.
    QStringList allKeys() const;
    QVariant value(const QString& key) const;

    bool boolValue(const QString& key, bool fallback = false) const;
    qint64 intValue(const QString& key, qint64 fallback = 0) const;
    double doubleValue(const QString& key, double fallback = 0.0) const;
    QString stringValue(const QString& key, const QString& fallback = {}) const;
    QStringList stringList(const QString& key) const;
    std::optional<QByteArray> data(const QString& key) const;

    void setValue(const QString& key, const QVariant& value);
    void setData(const QString& key, const QByteArray& bytes);
    void remove(const QString& key);
    void sync();
    // Reads the file again, which another process or an editor may have changed, and emits
    // changed(key) for every key added, removed or given another value there. Returns those keys.
    QStringList reload();

    QString fileName() const;

signals:
    // Emitted on the thread that made the change.
    void changed(const QString& key);

private:
    mutable QMutex mutex_;
    std::unique_ptr<QSettings> settings_;
};

} // namespace ovra
