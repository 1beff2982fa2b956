#pragma once
// The question asked before a step that cannot be taken back: a window-modal warning with the
// step's title, what it will do, a destructive button naming the step and a cancel button that
// has the focus and answers Enter (the destructive button takes only a click or Space).
// Texts are shown as plain text (they may hold names found on disk). It deletes itself when
// closed. Built and used on the GUI thread.
#include "features/kit/ConfirmationTexts.h"

#include <QMessageBox>

namespace ovra {

class ConfirmationDialog : public QMessageBox {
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

signals:
    // The destructive button was pressed (the dialog then closes).
    void confirmed();

private:
    QAbstractButton* confirm_;
};

} // namespace ovra
