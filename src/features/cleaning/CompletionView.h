#pragma once
// The completion panel of a cleaning session, filled from its report.
#include "domain/CleaningReport.h"
#include "domain/DeleteIntent.h"

#include <functional>

class QWidget;

namespace ovra {

class TaskCompletionView;

struct CompletionView {
    // Undo is offered only for a clean to the Trash that left something to put back.
    static TaskCompletionView* make(const CleaningReport& report, DeleteIntent intent, std::function<void()> onUndo,
                                    std::function<void()> onDone, QWidget* parent = nullptr);
    static QString detail(const CleaningReport& report);
};

} // namespace ovra
