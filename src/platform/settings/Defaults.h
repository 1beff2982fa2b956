#pragma once
// The user's settings: an INI file behind typed getters that take the caller's default,
// JSON values stored as bytes, and a changed(key) signal. Thread-safe. When something other
// than a regular file lies at the settings path (a FIFO, a device, a huge file), it is never
// opened: the run keeps its settings in a private temporary file instead.
#include <QByteArray>
#include <QMutex>
#include <QObject>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>

class QTemporaryDir;

#include <memory>
#include <optional>

namespace ovra {

class Defaults : public QObject {
    Q_OBJECT
public:
    // Opens (or creates on first write) the settings file at `filePath`.
    explicit Defaults(const QString& filePath, QObject* parent = nullptr);
    ~Defaults() override;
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

    QString fileName() const;

signals:
    // Emitted on the thread that made the change.
    void changed(const QString& key);

private:
    mutable QMutex mutex_;
    std::unique_ptr<QTemporaryDir> scratch_;
    std::unique_ptr<QSettings> settings_;
    QString unusableFile_;
};

} // namespace ovra
