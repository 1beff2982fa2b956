#include "features/kit/NoticeDialog.h"

#include "design/core/Localization.h"

#include <QPushButton>

namespace ovra {

NoticeDialog::NoticeDialog(const QString& title, const QString& text, const QString& objectName, QWidget* parent)
    : QMessageBox(QMessageBox::NoIcon, title, text, QMessageBox::NoButton, parent) {
    setObjectName(objectName);
    addButton(oLoc(QStringLiteral("好")), QMessageBox::RejectRole);
    setAttribute(Qt::WA_DeleteOnClose);
}

} // namespace ovra
