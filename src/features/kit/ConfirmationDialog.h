#pragma once
// The question asked before a step that cannot be taken back: a window-modal card in the design
// system's look with the step's title, what it will do, a cancel button that has the focus and
// answers Enter and Esc, and a destructive button naming the step (it takes only a click or
// Space). Texts are shown as plain text (they may hold names found on disk). It takes the size
// its texts need in the interface language: at least 440 wide, wider when the buttons need it,
// and as tall as its wrapped texts at that width. It deletes itself when closed. Built and used
// on the GUI thread.
#include "features/kit/ConfirmationTexts.h"

#include <QDialog>

class QAbstractButton;
class QLabel;

namespace ovra {

class ConfirmationDialog : public QDialog {
    Q_OBJECT
public:
    // Object names, for tests and accessibility tools to find the dialog and its buttons.
    struct Names {
        QString dialog;
        QString confirm = QStringLiteral("confirmButton");
        QString cancel = QStringLiteral("cancelButton");
    };

    ConfirmationDialog(const ConfirmationTexts& texts, const Names& names, QWidget* parent);

    QAbstractButton* confirmButton() const { return confirm_; }
    QAbstractButton* cancelButton() const { return cancel_; }
    QLabel* titleLabel() const { return title_; }
    // Hidden when the step has no message.
    QLabel* messageLabel() const { return message_; }
    QString title() const;
    QString message() const;

signals:
    // The destructive button was pressed (the dialog then closes).
    void confirmed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void fitToText();

    QLabel* title_;
    QLabel* message_;
    QAbstractButton* confirm_;
    QAbstractButton* cancel_;
    bool rounded_ = false; // clear corners, where the desktop composites windows
};

} // namespace ovra
