#pragma once
// The user's settings: an INI file behind typed getters that take the caller's default,
// JSON values stored as bytes, and a changed(key) signal. Thread-safe.
#include <QByteArray>
#include <QHash>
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
    // Never blocks on what stands at the path: something that is not a regular file is not
    // opened (the settings stay as they are); a file that is damaged (too large, not UTF-8,
    // unreadable to the INI reader) is set aside and the settings as they were written anew.
    QStringList reload();

    QString fileName() const;

signals:
    // Emitted on the thread that made the change.
    void changed(const QString& key);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Writes the pending changes after checking the file (the caller holds the lock).
    void saveLocked();
    // A fresh settings file holding `values`, after the damaged one was moved aside.
    void rewriteLocked(const QHash<QString, QVariant>& values);

    mutable QMutex mutex_;
    std::unique_ptr<QSettings> settings_;
};

} // namespace ovra
