/*
 * Shows one centred label with the title of the model's selected module. Control runs one way: the
 * settings command only writes the selection to the model, the model's selectionChanged signal
 * then runs showSelection, and that asks pageTitle for the text. The model is held by reference,
 * so it must outlive the window.
 */
#include "app/MainWindowPlaceholder.h"

#include "design/core/Localization.h"
#include "features/AppModel.h"
#include "infrastructure/ModuleCatalog.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenuBar>
#include <QVBoxLayout>

namespace ovra {

MainWindowPlaceholder::MainWindowPlaceholder(AppModel& model, QWidget* parent) : QMainWindow(parent), model_(model) {
    setWindowTitle(QStringLiteral("Ovra"));
    resize(1100, 720);
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    title_ = new QLabel(page);
    // Plain text, since a label left to guess could take a title for markup.
    title_->setTextFormat(Qt::PlainText);
    title_->setAlignment(Qt::AlignCenter);
    layout->addWidget(title_);
    setCentralWidget(page);

    // The app menu offers no new window; its one command opens the settings page in this window.
    auto* settings = new QAction(oLoc(QStringLiteral("设置…")), this);
    settings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    settings->setMenuRole(QAction::PreferencesRole);
    connect(settings, &QAction::triggered, this, [this] {
        if (model_.selection() != ModuleID::settings) model_.setSelection(ModuleID::settings);
        raise();
        activateWindow();
    });
    menuBar()->addMenu(QStringLiteral("Ovra"))->addAction(settings);
    // Held by the window too, so the shortcut does not hang on the menu bar alone.
    addAction(settings);

    connect(&model_, &AppModel::selectionChanged, this, &MainWindowPlaceholder::showSelection);
    // The signal tells only of later changes; without this call the label stays empty until the
    // first one.
    showSelection();
}

// Without a selection the title is empty.
QString MainWindowPlaceholder::pageTitle() const {
    const auto& selection = model_.selection();
    if (!selection) return {};
    if (const auto row = ModuleCatalog::find(*selection)) return QString::fromStdString(oLoc(row->title));
    if (*selection == ModuleID::settings) return oLoc(QStringLiteral("设置"));
    return QString::fromStdString(selection->rawValue);
}

void MainWindowPlaceholder::showSelection() { title_->setText(pageTitle()); }

} // namespace ovra
