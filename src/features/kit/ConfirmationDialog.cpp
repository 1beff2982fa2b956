#include "features/kit/ConfirmationDialog.h"

#include "design/core/Localization.h"

#include <QPushButton>

namespace ovra {

ConfirmationDialog::ConfirmationDialog(const ConfirmationTexts& texts, const Names& names, QWidget* parent)
    : QMessageBox(QMessageBox::Warning, texts.title, texts.title, QMessageBox::NoButton, parent) {
    setObjectName(names.dialog);
    setTextFormat(Qt::PlainText);
    setInformativeText(texts.message);
    confirm_ = addButton(texts.button, QMessageBox::DestructiveRole);
    confirm_->setObjectName(names.confirm);
    addButton(oLoc(QStringLiteral("取消")), QMessageBox::RejectRole)->setObjectName(names.cancel);
    setAttribute(Qt::WA_DeleteOnClose);
    connect(this, &QMessageBox::buttonClicked, this, [this](QAbstractButton* button) {
        if (button == confirm_) emit confirmed();
    });
}

} // namespace ovra
