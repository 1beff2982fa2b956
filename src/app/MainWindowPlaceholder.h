#pragma once
// The main window until the real one (sidebar, router, pages) is built: an empty page with the
// selected module's title, following the model's selection, and the settings command.
#include <QMainWindow>

class QLabel;

namespace ovra {

class AppModel;

class MainWindowPlaceholder : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindowPlaceholder(AppModel& model, QWidget* parent = nullptr);

    // The page title for the current selection: the catalogue title (or the settings title)
    // in the interface language, else the identifier itself.
    QString pageTitle() const;

private:
    void showSelection();

    AppModel& model_;
    QLabel* title_ = nullptr;
};

} // namespace ovra
