#include "features/shell/MainWindow.h"

#include "design/locale/Localization.h"
#include "features/model/AppModel.h"
#include "features/shell/RootView.h"

#include <QAction>
#include <QApplication>
#include <QMenuBar>

namespace ovra {

MainWindow::MainWindow(AppModel& model, QWidget* parent) : QMainWindow(parent), model_(model) {
    setWindowTitle(QStringLiteral("Ovra"));
    root_ = new RootView(model_, this);
    setCentralWidget(root_);
    resize(RootView::windowMinWidth + 120, RootView::windowMinHeight + 40);

    // The app menu offers no new window; its one command opens the settings page in this window.
    settings_ = new QAction(oLoc(QStringLiteral("设置…")), this);
    settings_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    settings_->setShortcutContext(Qt::ApplicationShortcut);
    settings_->setMenuRole(QAction::PreferencesRole);
    connect(settings_, &QAction::triggered, this, [this] {
        if (model_.selection() != ModuleID::settings) model_.setSelection(ModuleID::settings);
        raise();
        activateWindow();
    });
    // The standard quit command of the app menu stays (Ctrl+Q here).
    quit_ = new QAction(oLoc(QStringLiteral("退出 Ovra")), this);
    quit_->setShortcut(QKeySequence::Quit);
    quit_->setShortcutContext(Qt::ApplicationShortcut);
    quit_->setMenuRole(QAction::QuitRole);
    connect(quit_, &QAction::triggered, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    // The welcome holds the keys until it closes: no page opens behind it.
    const auto welcome = [this] { settings_->setEnabled(!model_.showOnboarding()); };
    welcome();
    connect(&model_, &AppModel::showOnboardingChanged, this, welcome);
    // The commands live on as shortcuts of the window.
    addAction(settings_);
    addAction(quit_);
}

void MainWindow::addAppMenu() {
    if (menuWidget()) return;
    auto* menu = menuBar()->addMenu(QStringLiteral("Ovra"));
    menu->addAction(settings_);
    menu->addAction(quit_);
    menuBar()->hide(); // the title bar stays clean
}

} // namespace ovra
