#include "platform/settings/DefaultsFileWatcher.h"

#include "platform/settings/Defaults.h"

#include <QDir>
#include <QFileInfo>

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
}

void DefaultsFileWatcher::watchFile() {
    if (!watcher_.files().contains(file_) && QFileInfo::exists(file_)) watcher_.addPath(file_);
}

void DefaultsFileWatcher::check() {
    if (!defaults_) return;
    watchFile();
    defaults_->reload();
}

} // namespace ovra
