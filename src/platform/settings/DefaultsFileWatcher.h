#pragma once
// Follows edits of the settings file made outside this process (another instance, a render
// mode, an editor): after any change of the file or of its folder (an editor's save by rename)
// the settings are read again, so every key that changed is announced through Defaults::changed.
// GUI thread (or any thread with an event loop); the Defaults must outlive the watcher.
#include <QFileSystemWatcher>
#include <QObject>

#include <memory>

namespace ovra {

class Defaults;

class DefaultsFileWatcher : public QObject {
    Q_OBJECT
public:
    explicit DefaultsFileWatcher(std::shared_ptr<Defaults> defaults, QObject* parent = nullptr);
    // Watches the file again (a save by rename replaces it) and reloads the settings.
    void check();

private:
    void watchFile();

    std::shared_ptr<Defaults> defaults_;
    QFileSystemWatcher watcher_;
    QString file_;
};

} // namespace ovra
