#include "features/kit/ConfirmationDialog.h"

#include <QAbstractButton>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <functional>
#include <gtest/gtest.h>

using namespace ovra;

namespace {

ConfirmationTexts texts() {
    // A name found on disk may look like markup; it must read as it stands.
    return {QStringLiteral("确认粉碎 <b>a</b>？"), QStringLiteral("彻底粉碎"), QStringLiteral("<i>x</i> 将被删除")};
}

} // namespace

TEST(ConfirmationDialog, OnlyTheDestructiveButtonConfirmsAndEveryAnswerClosesIt) {
    struct Case {
        const char* answer;
        std::function<void(ConfirmationDialog&)> give;
        int confirmations;
    };
    const Case cases[] = {
        {"destructive button", [](ConfirmationDialog& d) { d.findChild<QAbstractButton*>("go")->click(); }, 1},
        {"cancel button", [](ConfirmationDialog& d) { d.findChild<QAbstractButton*>("stop")->click(); }, 0},
        {"escape", [](ConfirmationDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }, 0},
        {"enter", [](ConfirmationDialog& d) { QTest::keyClick(&d, Qt::Key_Return); }, 0},
        {"keypad enter", [](ConfirmationDialog& d) { QTest::keyClick(&d, Qt::Key_Enter); }, 0},
        // Tabbed onto the destructive button, Enter still answers Cancel.
        {"enter on the destructive button",
         [](ConfirmationDialog& d) {
             d.confirmButton()->setFocus();
             QTest::keyClick(d.confirmButton(), Qt::Key_Return);
         },
         0},
        {"closed by the page", [](ConfirmationDialog& d) { d.close(); }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        QWidget page;
        auto* dialog = new ConfirmationDialog(texts(), {.dialog = "ask", .confirm = "go", .cancel = "stop"}, &page);
        QPointer<ConfirmationDialog> alive(dialog);
        QSignalSpy confirmed(dialog, &ConfirmationDialog::confirmed);
        dialog->open();
        EXPECT_EQ(static_cast<QAbstractButton*>(dialog->defaultButton()), dialog->findChild<QAbstractButton*>("stop"));
        EXPECT_EQ(dialog->escapeButton(), dialog->findChild<QAbstractButton*>("stop"));
        EXPECT_EQ(page.findChild<ConfirmationDialog*>("ask"), dialog);
        EXPECT_EQ(dialog->confirmButton(), dialog->findChild<QAbstractButton*>("go"));
        EXPECT_EQ(dialog->textFormat(), Qt::PlainText);
        EXPECT_EQ(dialog->text(), texts().title);
        EXPECT_EQ(dialog->informativeText(), texts().message);
        c.give(*dialog);
        EXPECT_EQ(confirmed.count(), c.confirmations);
        EXPECT_TRUE(QTest::qWaitFor([&] { return alive.isNull(); }, 1000)) << "the dialog deletes itself once answered";
    }
}
