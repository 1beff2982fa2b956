#include "platform/settings/DefaultsFileWatcher.h"

#include "platform/settings/Defaults.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include <utility>

namespace ovra {

DefaultsFileWatcher::DefaultsFileWatcher(std::shared_ptr<Defaults> defaults, QObject* parent)
    : QObject(parent), defaults_(std::move(defaults)) {
    if (!defaults_) return;
    file_ = defaults_->fileName();
    const QString folder = QFileInfo(file_).absolutePath();
    // The folder is watched too: it sees the file appear, and a save that replaces the file.
    QDir().mkpath(folder);
    watcher_.addPath(folder);
    watchFile();
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, &DefaultsFileWatcher::check);
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &DefaultsFileWatcher::check);
    retryWhenSettled();
}

void DefaultsFileWatcher::retryWhenSettled() {
    // A reading held back as half-written is read again once the file has had time to be
    // whole, even when nothing more is written to it.
    if (const auto due = defaults_->untilSettled())
        QTimer::singleShot(*due + std::chrono::milliseconds(50), this, &DefaultsFileWatcher::check);
}

void DefaultsFileWatcher::watchFile() {
    if (!watcher_.files().contains(file_) && QFileInfo::exists(file_)) watcher_.addPath(file_);
}

DefaultsFileWatcher::~DefaultsFileWatcher() { reader_.reset(); }

void DefaultsFileWatcher::check() {
    if (!defaults_) return;
    watchFile();
    if (reading_) {
        again_ = true;
        return;
    }
    reading_ = true;
    if (!reader_) reader_ = std::make_unique<SerialQueue>("settings-reader");
    // The queue is drained before the watcher goes, and a reading posted to a watcher that is
    // gone by then is dropped with its event.
    reader_->submit([this, defaults = defaults_] {
        auto reading = std::make_shared<Defaults::Reading>(defaults->read());
        QMetaObject::invokeMethod(
            this,
            [this, reading] {
                reading_ = false;
                defaults_->reload(std::move(*reading));
                retryWhenSettled();
                emit reloaded();
                if (std::exchange(again_, false)) check();
            },
            Qt::QueuedConnection);
    });
}

} // namespace ovra
