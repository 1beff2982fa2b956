#pragma once
// The app's single main window: the root view as content, the settings command (Ctrl+,) and
// the standard quit command (Ctrl+Q).
// GUI thread only.
#include <QMainWindow>

class QAction;

namespace ovra {

class AppModel;
class RootView;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(AppModel& model, QWidget* parent = nullptr);

    // The app menu with both commands (kept hidden: the title bar stays clean). Its bar reads
    // the style's images when it is made, so the app adds it after the first frame.
    void addAppMenu();

    RootView* root() const { return root_; }
    QAction* settingsAction() const { return settings_; }
    QAction* quitAction() const { return quit_; }

private:
    AppModel& model_; // non-owning: outlives the window
    RootView* root_ = nullptr;
    QAction* settings_ = nullptr;
    QAction* quit_ = nullptr;
};

} // namespace ovra
