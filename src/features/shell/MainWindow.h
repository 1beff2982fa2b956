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
