/*
 * Asks for a yes or no before a destructive step and answers through the dialog's result and a
 * signal. The constructor builds the title, message and button row, then fixes the window's size
 * from them; showing the dialog puts the focus on Cancel, and plain Enter rejects. The
 * danger-coloured button and the card are painted here, with the choice of corners made at
 * construction and reused at each repaint.
 */
#include "features/kit/ConfirmationDialog.h"

#include "design/controls/OButton.h"
#include "design/controls/OLabel.h"
#include "design/locale/Localization.h"
#include "design/paint/OPaint.h"
#include "design/paint/OText.h"
#include "design/tokens/AppAppearance.h"
#include "design/tokens/OColor.h"
#include "design/tokens/OFont.h"
#include "features/kit/DialogSurface.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace ovra {

namespace {

constexpr int kWidth = 440; // the narrowest; wider when the buttons need it
constexpr int kPadding = 24;

// The destructive button: a secondary capsule whose label takes the danger colour.
class DestructiveButton : public OButton {
public:
    explicit DestructiveButton(const QString& text, QWidget* parent)
        : OButton(text, OSecondaryButtonStyle{.compact = true}, parent) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool dark = OAppearance::isDark(this);
        const OButtonLook look = OButtonLook::of(buttonStyle());
        // Fades from 1 at rest to the look's pressed opacity: with 0.8 and a press amount of 0.5
        // the button is drawn at 0.9.
        p.setOpacity(1 + (look.pressedOpacity - 1) * pressAmount());
        const QRectF r = rect();
        p.fillPath(OPaint::capsule(r), OColor::surfaceAlt.resolve(dark));
        OPaint::strokeInside(p, r, 0, OPaint::withAlpha(OColor::danger.resolve(dark), 0.45), 1, true);
        OText::line(p, r.adjusted(look.paddingH, look.paddingV, -look.paddingH, -look.paddingV), text(), labelFont(),
                    isEnabled() ? OColor::danger.resolve(dark) : OColor::textTertiary.resolve(dark), Qt::AlignCenter);
    }
};

} // namespace

ConfirmationDialog::ConfirmationDialog(const ConfirmationTexts& texts, const Names& names, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName(names.dialog);
    setWindowTitle(texts.title);
    // The dialog must be created with new, and pointers to it or its buttons must not be used once
    // it has closed.
    setAttribute(Qt::WA_DeleteOnClose);
    rounded_ = DialogSurface::prepare(*this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->setSpacing(10);

    title_ = new OLabel(texts.title, OFont::title2.font(), OColor::textPrimary, this);
    title_->setObjectName(QStringLiteral("confirmationTitle"));
    title_->setWordWrap(true);
    column->addWidget(title_);

    message_ = new OLabel(texts.message, OFont::body.font(), OColor::textSecondary, this);
    message_->setObjectName(QStringLiteral("confirmationMessage"));
    message_->setWordWrap(true);
    // A hidden widget takes no room in the layout, so an empty message leaves no blank line.
    message_->setVisible(!texts.message.isEmpty());
    column->addWidget(message_);
    column->addSpacing(8);

    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    row->addStretch(1);
    auto* cancel = new OButton(oLoc(QStringLiteral("取消")), OSecondaryButtonStyle{.compact = true}, this);
    cancel->setObjectName(names.cancel);
    cancel->setFocusPolicy(Qt::StrongFocus);
    auto* confirm = new DestructiveButton(texts.button, this);
    confirm->setObjectName(names.confirm);
    confirm->setFocusPolicy(Qt::StrongFocus);
    row->addWidget(cancel);
    row->addWidget(confirm);
    column->addLayout(row);
    cancel_ = cancel;
    confirm_ = confirm;
    setTabOrder(cancel, confirm);

    connect(cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    // The signal goes out before the dialog closes, so a directly connected receiver still finds
    // it open.
    connect(confirm, &QAbstractButton::clicked, this, [this] {
        emit confirmed();
        accept();
    });
    // Comes last because it measures the finished layout, with the button row at its end.
    fitToText();
}

void ConfirmationDialog::fitToText() {
    // A window takes its height from size hints, which know nothing of the width its wrapped
    // texts will have: the size is set from the height the texts need at the dialog's width.
    auto* column = static_cast<QBoxLayout*>(layout());
    // The button row must stay the last item in the column, or the width is taken from something
    // else.
    const QLayoutItem* buttons = column->itemAt(column->count() - 1);
    // A row of 420 needs 420 + 2 * 24 = 468, which beats 440; a row of 300 leaves the width at
    // 440.
    const int width = std::max(kWidth, buttons->sizeHint().width() + 2 * kPadding);
    column->activate();
    setFixedSize(width, column->totalHeightForWidth(width));
}

QString ConfirmationDialog::title() const { return title_->text(); }
QString ConfirmationDialog::message() const { return message_->text(); }

void ConfirmationDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Done at each show, so Space pressed at once answers Cancel and not the destructive button.
    cancel_->setFocus(Qt::OtherFocusReason);
}

void ConfirmationDialog::keyPressEvent(QKeyEvent* event) {
    // Enter answers Cancel wherever the focus is: the step cannot be taken back.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter on the numeric keypad carries the keypad modifier, so it is matched too; Enter
        // with Shift or Ctrl goes on to QDialog.
        if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
            reject();
            return;
        }
    }
    QDialog::keyPressEvent(event); // Esc rejects
}

void ConfirmationDialog::paintEvent(QPaintEvent*) {
    QPainter p(this);
    DialogSurface::paint(p, QRectF(rect()), OAppearance::isDark(this), rounded_);
}

} // namespace ovra
