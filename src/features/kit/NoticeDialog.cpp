/*
 * Builds a frameless card of fixed width whose height follows its text. Every button ends in
 * accept(), so a caller learns of the closing through QDialog's own signals, whichever one was
 * pressed. The constructor makes the whole card; actions and text may be changed afterwards, and
 * the layout resizes the window to match.
 */
#include "features/kit/NoticeDialog.h"

#include "design/controls/OButton.h"
#include "design/controls/OLabel.h"
#include "design/locale/Localization.h"
#include "design/tokens/AppAppearance.h"
#include "design/tokens/OColor.h"
#include "design/tokens/OFont.h"
#include "features/kit/DialogSurface.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace ovra {

namespace {

constexpr int kWidth = 440;
constexpr int kPadding = 24;

} // namespace

NoticeDialog::NoticeDialog(const QString& title, const QString& text, const QString& objectName, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName(objectName);
    setWindowTitle(title);
    setWindowModality(Qt::WindowModal);
    // The notice deletes itself, so it has to be created with new.
    setAttribute(Qt::WA_DeleteOnClose);
    rounded_ = DialogSurface::prepare(*this);
    setFixedWidth(kWidth);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->setSpacing(10);
    // Ties the window to the layout's size hint, so it grows or shrinks when the text changes or
    // an action is added.
    column->setSizeConstraint(QLayout::SetFixedSize);

    title_ = new OLabel(title, OFont::title2.font(), OColor::textPrimary, this);
    title_->setObjectName(QStringLiteral("noticeTitle"));
    title_->setWordWrap(true);
    // 440 less 24 on either side leaves 392; the fixed width lets the wrapped text settle its
    // height.
    title_->setFixedWidth(kWidth - 2 * kPadding);
    column->addWidget(title_);

    text_ = new OLabel(text, OFont::body.font(), OColor::textSecondary, this);
    text_->setObjectName(QStringLiteral("noticeText"));
    text_->setWordWrap(true);
    text_->setFixedWidth(kWidth - 2 * kPadding);
    // A hidden label takes neither height nor spacing, so an empty text leaves no gap.
    text_->setVisible(!text.isEmpty());
    column->addWidget(text_);
    column->addSpacing(8);

    buttons_ = new QHBoxLayout;
    buttons_->setSpacing(10);
    buttons_->addStretch(1);
    auto* ok = new OButton(oLoc(QStringLiteral("好")), OPrimaryButtonStyle{.compact = true}, this);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setFocusPolicy(Qt::StrongFocus);
    buttons_->addWidget(ok);
    column->addLayout(buttons_);
    ok_ = ok;
    connect(ok, &QAbstractButton::clicked, this, &QDialog::accept);
}

QString NoticeDialog::title() const { return title_->text(); }
QString NoticeDialog::text() const { return text_->text(); }

void NoticeDialog::setText(const QString& text) {
    text_->setText(text);
    text_->setVisible(!text.isEmpty());
}

QAbstractButton* NoticeDialog::addActionButton(const QString& text, const QString& objectName) {
    auto* button = new OButton(text, OSecondaryButtonStyle{.compact = true}, this);
    button->setObjectName(objectName);
    button->setFocusPolicy(Qt::StrongFocus);
    // The row starts as stretch and "好", so the first action goes in at index 1. Later ones also
    // land just before "好", right of the earlier actions.
    buttons_->insertWidget(buttons_->count() - 1, button);
    setTabOrder(ok_, button);
    // The caller connects its handlers after this one. Queuing the accept lets them run first,
    // while the notice is still open.
    connect(button, &QAbstractButton::clicked, this, &QDialog::accept, Qt::QueuedConnection);
    return button;
}

void NoticeDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Set after the base handler, which may pick a focus itself.
    ok_->setFocus(Qt::OtherFocusReason);
}

void NoticeDialog::keyPressEvent(QKeyEvent* event) {
    // Enter answers "好" wherever the focus is, unless it sits on the further action.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // With no focus widget the cast gives null, so Enter still accepts.
    if (enter && (focusWidget() == ok_ || !qobject_cast<QAbstractButton*>(focusWidget()))) {
        accept();
        return;
    }
    QDialog::keyPressEvent(event); // Esc rejects
}

void NoticeDialog::paintEvent(QPaintEvent*) {
    QPainter p(this);
    DialogSurface::paint(p, QRectF(rect()), OAppearance::isDark(this), rounded_);
}

} // namespace ovra
