#pragma once
// What this process is: a mode that does one job and ends, a second copy that hands over to
// the running one, or the normal app.
#include "app/LaunchMode.h"

#include <QObject>
#include <QStringList>

#include <memory>
#include <optional>

namespace ovra {

class MainWindow;
class MenuBarController;
class ResponsivenessProbe;
class SingleInstance;
class StatusItemHost;
class SystemAppearance;
class TerminationSignals;

class DefaultsFileWatcher;

class AppDelegate : public QObject {
    Q_OBJECT
public:
    AppDelegate();
    ~AppDelegate() override;

    // Runs once the application object exists. A value is the status to end the process with
    // now; none means the event loop runs.
    std::optional<int> applicationDidFinishLaunching(const QStringList& arguments);
    // The user reopened the running app: bring back its window when none is visible.
    bool applicationShouldHandleReopen(bool hasVisibleWindows);

private:
    std::optional<int> runMode(LaunchMode mode);
    void normalStart();
    // The tray, the window icon and the settings file's watch: after the first frame.
    void afterFirstPaint();
    void followDesktopAppearance();

    std::unique_ptr<TerminationSignals> signals_;
    std::unique_ptr<SingleInstance> instance_;
    std::unique_ptr<MainWindow> window_;
    std::unique_ptr<SystemAppearance> appearance_;
    std::unique_ptr<DefaultsFileWatcher> settingsFile_;
    std::unique_ptr<StatusItemHost> statusHost_;
    std::unique_ptr<MenuBarController> menuBar_;
    std::unique_ptr<ResponsivenessProbe> probe_;
};

} // namespace ovra
