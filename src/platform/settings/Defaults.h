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

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace ovra {

class Defaults : public QObject {
    Q_OBJECT
public:
    // How long a file must have stood unchanged before a reading of it that looks half-written
    // (damaged, cut off within a line, or missing keys it had) is taken as it is.
    static constexpr std::chrono::milliseconds defaultSettle{1000};

    // Opens (or creates on first write) the settings file at `filePath`.
    explicit Defaults(const QString& filePath, QObject* parent = nullptr) : Defaults(filePath, defaultSettle, parent) {}
    Defaults(const QString& filePath, std::chrono::milliseconds settle, QObject* parent = nullptr);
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

    // The settings file as it stood at one moment. Reading it never blocks on what stands at
    // the path: it is opened non-blocking, never through a final link to something that is not
    // a regular file, and checked once open, so a pipe or a device put there is never read.
    struct Reading {
        enum class Found {
            missing,
            regular,    // a regular file of valid UTF-8, within the bound: `bytes` holds it
            notRegular, // a pipe, a device, a folder... or a link to one
            tooLarge,   // not read
            notUtf8,    // bytes the INI reader would replace with U+FFFD, losing them at the next save
            unreadable,
        };
        Found found = Found::missing;
        std::string bytes;
        std::int64_t size = 0;
        std::uint64_t writes = 0;                      // the settings' own writes when it was read: one since makes it stale
        std::chrono::system_clock::time_point changed; // the file's last change (its status change time)
    };
    // Any thread (the file watcher reads off the GUI thread and hands the reading to reload()).
    Reading read() const;
    // Takes the file again, which another process or an editor may have changed, and emits
    // changed(key) for every key added, removed or given another value there. Returns those keys.
    // Something that is not a regular file is not read (the settings stay as they are). A
    // reading that may have caught another program's write half done (damaged, cut off within
    // a line, or missing keys the file had) is held back while the file changed within the
    // settle time: the settings stay as they are, and untilSettled() says when to read again.
    // Once it stays so, a damaged file (too large, not UTF-8, unreadable to the INI reader) is
    // set aside and the settings as they were written anew, and any other is taken. Changes
    // made here meanwhile wait, and are written with the file taken. A reading older than the
    // settings' last write is taken again first.
    QStringList reload(Reading reading);
    QStringList reload() { return reload(read()); }
    // How long until a reading held back as half-written is due to be read again; nothing when
    // none is held back.
    std::optional<std::chrono::milliseconds> untilSettled() const;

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
    // The INI reader and writer only ever see a private copy of the file (it opens what it
    // reads by name, blocking): the copy takes what `reading` found, and what the writer
    // left in it goes to the settings file.
    void takeLocked(const Reading& reading);
    void giveLocked(const Reading& reading);
    void openCopyLocked();
    // Whether `reading` may be a write caught half done that has not stood long enough to be
    // taken as it is; if so it is remembered, for untilSettled().
    bool holdBackLocked(const Reading& reading);

    mutable QMutex mutex_;
    QString file_;
    std::string copyFolder_;     // private, made for this object
    std::string copy_;           // the copy the INI reader and writer use
    int copies_ = 0;             // each INI object gets a copy of its own name
    std::string copied_;         // what the copy holds
    std::int64_t copyStamp_ = 0; // each copy written gets a date of its own, so it is read again
    std::uint64_t writes_ = 0;   // writes of the settings file by this object
    std::chrono::milliseconds settle_;
    std::optional<std::chrono::system_clock::time_point> heldBack_; // the change time of a reading held back
    std::unique_ptr<QSettings> settings_;
};

} // namespace ovra
