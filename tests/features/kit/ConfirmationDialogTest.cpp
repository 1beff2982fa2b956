/*
 * Opens a confirmation dialog over a throwaway page widget and checks what it shows and what
 * answering it does. The first test walks a table of texts and compares the title, message,
 * captions, modality and starting focus once the window is exposed. The second walks a table of
 * answers, gives each to a fresh dialog, and reads the outcome from the confirmed and finished
 * signals, followed by the dialog's own deletion. Both work on a dialog opened without blocking,
 * so the window must be on screen before focus or keys mean anything.
 */
#include "design/locale/Localization.h"
#include "features/kit/ConfirmationDialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <functional>
#include <gtest/gtest.h>

using namespace ovra;

namespace {

// Title and message both carry tags, so a row using these texts covers the two labels at once.
ConfirmationTexts texts() {
    // A name found on disk may look like markup; it must read as it stands.
    return {QStringLiteral("确认粉碎 <b>a</b>？"), QStringLiteral("彻底粉碎"), QStringLiteral("<i>x</i> 将被删除")};
}

// The labels of the dialog that show text, visible or not.
QStringList shownTexts(const ConfirmationDialog& d) {
    QStringList out;
    // The search goes through the whole tree under the dialog and keeps child order, so the title
    // label has to come before the message label for the comparison to hold. isVisible() is false
    // until the dialog itself is shown, so call this only after open().
    for (auto* label : d.findChildren<QLabel*>())
        if (label->isVisible()) out << label->text();
    return out;
}

} // namespace

TEST(ConfirmationDialog, ShowsEachConfirmationsTitleMessageAndButtonsOnceWithCancelFocused) {
    struct Case {
        const char* name;
        ConfirmationTexts texts;
    };
    // The same strings are handed to the dialog and compared afterwards, so these rows hold in
    // whatever interface language is current.
    const Case cases[] = {
        {"clean with administrator items",
         {oLoc(QStringLiteral("确认清理管理员项目？")), oLocF(QStringLiteral("确认清理 %d 项"), 3),
          oLoc(QStringLiteral("管理员权限项目会经特权助手永久删除，无法从废纸篓恢复；普通项目仍会移入废纸篓。"))}},
        {"permanent clean",
         {oLoc(QStringLiteral("确认彻底删除？")), oLocF(QStringLiteral("彻底删除 %d 项（不可恢复）"), 5),
          oLoc(QStringLiteral("这些项目将被永久删除，无法从废纸篓恢复。"))}},
        {"uninstall",
         {oLocF(QStringLiteral("确认卸载 %@？"), std::string("Notes")), oLocF(QStringLiteral("卸载并移入废纸篓（%d 项）"), 2),
          QStringLiteral("…")}},
        {"shred",
         {oLocF(QStringLiteral("确认粉碎 %d 项？"), 1), oLoc(QStringLiteral("彻底粉碎（不可恢复）")), QStringLiteral("…")}},
        // A maintenance task without a confirmation message shows no empty line.
        {"maintenance task without a message", {QStringLiteral("删除本地快照"), oLoc(QStringLiteral("确认执行")), {}}},
        {"markup in a name", texts()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget page;
        page.resize(800, 600);
        page.show();
        // Created with new because the dialog deletes itself once answered. The page as parent
        // still frees it if a failed assertion leaves the test early.
        auto* dialog = new ConfirmationDialog(c.texts, {.dialog = "ask"}, &page);
        dialog->open();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        EXPECT_EQ(dialog->title(), c.texts.title);
        // QLabel::text() returns the source string even when tags are rendered, so comparing texts
        // alone would miss a name shown as rich text.
        EXPECT_EQ(dialog->titleLabel()->textFormat(), Qt::PlainText);
        EXPECT_EQ(dialog->messageLabel()->textFormat(), Qt::PlainText);
        EXPECT_EQ(dialog->message(), c.texts.message);
        EXPECT_EQ(dialog->confirmButton()->text(), c.texts.button);
        EXPECT_EQ(dialog->cancelButton()->text(), oLoc(QStringLiteral("取消")));
        // The title is said once; the message only when there is one.
        QStringList expected{c.texts.title};
        // With an empty message the list holds the title alone; a visible but empty label would
        // add an empty string and fail the comparison.
        if (!c.texts.message.isEmpty()) expected << c.texts.message;
        EXPECT_EQ(shownTexts(*dialog), expected);
        EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
        // The escape and enter rows of the next test send their key to the focused widget, so they
        // depend on Cancel starting with the focus.
        EXPECT_EQ(QApplication::focusWidget(), dialog->cancelButton());
        dialog->close();
    }
}

TEST(ConfirmationDialog, OnlyTheDestructiveButtonConfirmsAndEveryOtherAnswerCancels) {
    struct Case {
        const char* answer;
        std::function<void(ConfirmationDialog&)> give;
        int confirmations;
        int result;
    };
    // Qt has separate codes for the main Return key and the keypad Enter key, hence a row for
    // each. Space and Return on the same destructive button must end differently: 1 confirmation
    // with Accepted against 0 with Rejected.
    const Case cases[] = {
        {"destructive button", [](ConfirmationDialog& d) { d.findChild<QAbstractButton*>("go")->click(); }, 1, QDialog::Accepted},
        {"space on the destructive button",
         [](ConfirmationDialog& d) {
             d.confirmButton()->setFocus();
             QTest::keyClick(d.confirmButton(), Qt::Key_Space);
         },
         1, QDialog::Accepted},
        {"cancel button", [](ConfirmationDialog& d) { d.findChild<QAbstractButton*>("stop")->click(); }, 0, QDialog::Rejected},
        {"escape", [](ConfirmationDialog&) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); }, 0,
         QDialog::Rejected},
        {"enter", [](ConfirmationDialog&) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); }, 0,
         QDialog::Rejected},
        {"keypad enter",
         [](ConfirmationDialog&) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter, Qt::KeypadModifier); }, 0,
         QDialog::Rejected},
        // Tabbed onto the destructive button, Enter still answers Cancel.
        {"enter on the destructive button",
         [](ConfirmationDialog& d) {
             d.confirmButton()->setFocus();
             QTest::keyClick(d.confirmButton(), Qt::Key_Return);
         },
         0, QDialog::Rejected},
        {"closed by the page", [](ConfirmationDialog& d) { d.close(); }, 0, QDialog::Rejected},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        QWidget page;
        page.show();
        auto* dialog = new ConfirmationDialog(texts(), {.dialog = "ask", .confirm = "go", .cancel = "stop"}, &page);
        // Turns null when the dialog is destroyed, which the raw pointer beside it cannot show.
        QPointer<ConfirmationDialog> alive(dialog);
        // Both spies are attached before the answer is given, since a spy records only what is
        // emitted after its creation.
        QSignalSpy confirmed(dialog, &ConfirmationDialog::confirmed);
        QSignalSpy finished(dialog, &QDialog::finished);
        dialog->open();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        EXPECT_EQ(page.findChild<ConfirmationDialog*>("ask"), dialog);
        EXPECT_EQ(dialog->confirmButton(), dialog->findChild<QAbstractButton*>("go"));
        EXPECT_EQ(dialog->cancelButton(), dialog->findChild<QAbstractButton*>("stop"));
        c.give(*dialog);
        EXPECT_EQ(confirmed.count(), c.confirmations);
        // Exactly one finish per answer: a click that also closed the window through a second path
        // would count 2.
        ASSERT_EQ(finished.count(), 1);
        EXPECT_EQ(finished.at(0).at(0).toInt(), c.result);
        // The wait keeps the event loop running, which a deferred deletion needs, and gives up
        // after a second.
        EXPECT_TRUE(QTest::qWaitFor([&] { return alive.isNull(); }, 1000)) << "the dialog deletes itself once answered";
    }
}
