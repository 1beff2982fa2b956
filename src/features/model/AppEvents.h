#pragma once
// The app-wide announcements that any screen may post and any screen may watch. They carry
// no payload. Post and connect on the GUI thread.
#include <QObject>

namespace ovra {

class AppEvents : public QObject {
    Q_OBJECT
public:
    // The process-wide announcer (the app's default notification centre).
    static AppEvents& shared();

    void postDidClean() { emit didClean(); }
    void postOpenSettings() { emit openSettings(); }

signals:
    // After a clean or undo, a shred, an uninstall, an undo from the settings history.
    void didClean();
    // The main window switches to the settings page.
    void openSettings();
};

} // namespace ovra
