#pragma once
// Follows edits of the settings file made outside this process (another instance, a render
// mode, an editor): after any change of the file or of its folder (an editor's save by rename)
// the settings are read again, so every key that changed is announced through Defaults::changed.
// The file is read on a thread of the watcher's own and taken on the watcher's thread: whatever
// stands at the path, the GUI thread never waits on it. A reading the settings hold back as
// another program's write caught half done is read again once it is due.
// GUI thread (or any thread with an event loop); the Defaults must outlive the watcher.
#include "common/SerialQueue.h"

#include <QFileSystemWatcher>
#include <QObject>

#include <memory>

namespace ovra {

class Defaults;

class DefaultsFileWatcher : public QObject {
    Q_OBJECT
public:
    explicit DefaultsFileWatcher(std::shared_ptr<Defaults> defaults, QObject* parent = nullptr);
    ~DefaultsFileWatcher() override;
    // Watches the file again (a save by rename replaces it) and has the settings read again:
    // reloaded() follows once they are.
    void check();

signals:
    void reloaded();

private:
    void watchFile();
    void retryWhenSettled();

    std::shared_ptr<Defaults> defaults_;
    QFileSystemWatcher watcher_;
    QString file_;
    std::unique_ptr<SerialQueue> reader_;
    bool reading_ = false; // a read is on its way: changes meanwhile are read once more after it
    bool again_ = false;
};

} // namespace ovra
