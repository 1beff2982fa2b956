#pragma once
// A window-modal notice with a title, a plain text and one "好" button; it deletes itself when
// closed (connect to QDialog::finished to learn that it was dismissed). GUI thread only.
#include <QMessageBox>

namespace ovra {

class NoticeDialog : public QMessageBox {
    Q_OBJECT
public:
    NoticeDialog(const QString& title, const QString& text, const QString& objectName, QWidget* parent);
};

} // namespace ovra
