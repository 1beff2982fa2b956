#pragma once
// A window-modal notice in the design system's look: a card with a title, a plain text and a
// "好" button that has the focus and answers Enter and Esc; a caller may add one more action
// beside it (never the default). It deletes itself when closed (connect to QDialog::finished to
// learn that it was dismissed). GUI thread only.
#include <QDialog>

class QAbstractButton;
class QHBoxLayout;
class QLabel;

namespace ovra {

class NoticeDialog : public QDialog {
    Q_OBJECT
public:
    NoticeDialog(const QString& title, const QString& text, const QString& objectName, QWidget* parent);

    QString title() const;
    QString text() const;
    void setText(const QString& text);
    QLabel* textLabel() const { return text_; }
    QAbstractButton* okButton() const { return ok_; }
    // A further action left of "好"; it closes the notice after its own clicked() handlers ran.
    QAbstractButton* addActionButton(const QString& text, const QString& objectName);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QLabel* title_;
    QLabel* text_;
    QHBoxLayout* buttons_;
    QAbstractButton* ok_;
    bool rounded_ = false; // clear corners, where the desktop composites windows
};

} // namespace ovra
