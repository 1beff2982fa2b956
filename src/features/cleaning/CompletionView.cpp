/*
 * Fills the shared completion panel from a cleaning report: the freed amount, a line of counts, a
 * Done button and, where it applies, Undo. The callbacks move into the buttons, so the panel holds
 * them from then on.
 */
#include "features/cleaning/CompletionView.h"

#include "design/controls/OButton.h"
#include "design/locale/Localization.h"
#include "features/kit/TaskCompletionView.h"

#include <QShortcut>

namespace ovra {

// Each failure counts as one skipped item: 12 removed with 3 failures reads as 12 cleaned and 3
// skipped.
QString CompletionView::detail(const CleaningReport& report) {
    if (report.failures.empty()) return oLocF(QStringLiteral("清理了 %d 项"), report.removedCount);
    return oLocF(QStringLiteral("清理了 %d 项 · %d 项被跳过"), report.removedCount,
                 static_cast<std::int64_t>(report.failures.size()));
}

TaskCompletionView* CompletionView::make(const CleaningReport& report, DeleteIntent intent, std::function<void()> onUndo,
                                         std::function<void()> onDone, QWidget* parent) {
    std::optional<TaskCompletionView::Button> undo;
    if (intent == DeleteIntent::trash && !report.restorable.empty())
        undo = TaskCompletionView::Button{oLoc(QStringLiteral("撤销")), std::move(onUndo)};
    auto* view = new TaskCompletionView(report.reclaimedBytes, &TaskCompletionView::freedText, detail(report), std::move(undo),
                                        TaskCompletionView::Button{oLoc(QStringLiteral("完成")), std::move(onDone)}, parent);
    // The desktop's undo keys put the clean back, as the undo button does.
    if (auto* button = view->secondaryButton()) {
        auto* keys = new QShortcut(QKeySequence::Undo, view);
        QObject::connect(keys, &QShortcut::activated, button, [button] {
            if (button->isEnabled()) button->click();
        });
    }
    return view;
}

} // namespace ovra
