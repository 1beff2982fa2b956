#include "features/kit/ConfirmationDialog.h"

#include "design/core/Localization.h"

#include <QPushButton>

namespace ovra {

ConfirmationDialog::ConfirmationDialog(const ConfirmationTexts& texts, const Names& names, QWidget* parent)
    : QMessageBox(QMessageBox::Warning, texts.title, texts.title, QMessageBox::NoButton, parent) {
    setObjectName(names.dialog);
    setTextFormat(Qt::PlainText);
    setInformativeText(texts.message);
    auto* confirm = addButton(texts.button, QMessageBox::DestructiveRole);
    confirm->setObjectName(names.confirm);
    // The step cannot be taken back: Enter and the first focus go to Cancel, and the
    // destructive button is never the default, not even while it has the focus.
    confirm->setAutoDefault(false);
    confirm->setDefault(false);
    confirm_ = confirm;
    QPushButton* cancel = addButton(oLoc(QStringLiteral("取消")), QMessageBox::RejectRole);
    cancel->setObjectName(names.cancel);
    setDefaultButton(cancel);
    setEscapeButton(cancel);
    setAttribute(Qt::WA_DeleteOnClose);
    connect(this, &QMessageBox::buttonClicked, this, [this](QAbstractButton* button) {
        if (button == confirm_) emit confirmed();
    });
}

} // namespace ovra
