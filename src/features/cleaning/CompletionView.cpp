#include "features/cleaning/CompletionView.h"

#include "design/OButton.h"
#include "design/core/Localization.h"
#include "domain/ByteCount.h"
#include "features/kit/TaskCompletionView.h"

#include <QShortcut>

namespace ovra {

QString CompletionView::detail(const CleaningReport& report) {
    QString text = oLocF(QStringLiteral("清理了 %d 项"), report.removedCount);
    if (!report.failures.empty())
        text += oLocF(QStringLiteral(" · %d 项被跳过"), static_cast<std::int64_t>(report.failures.size()));
    return text;
}

TaskCompletionView* CompletionView::make(const CleaningReport& report, DeleteIntent intent, std::function<void()> onUndo,
                                         std::function<void()> onDone, QWidget* parent) {
    std::optional<TaskCompletionView::Button> undo;
    if (intent == DeleteIntent::trash && !report.restorable.empty())
        undo = TaskCompletionView::Button{oLoc(QStringLiteral("撤销")), std::move(onUndo)};
    auto* view = new TaskCompletionView(
        report.reclaimedBytes,
        [](std::int64_t n) { return oLocF(QStringLiteral("已释放 %@"), QString::fromStdString(formattedBytes(n))); },
        detail(report), std::move(undo), TaskCompletionView::Button{oLoc(QStringLiteral("完成")), std::move(onDone)}, parent);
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
