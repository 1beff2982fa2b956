#pragma once
#include "domain/CleaningPlan.h"
#include "domain/CleaningReport.h"
#include "domain/ScanProgress.h"
#include "domain/UndoResult.h"

namespace ovra {

// Carries out one plan and puts a report's trashed items back. Both block the calling worker
// thread; `progress` is called on that thread.
class CleaningExecutor {
public:
    virtual ~CleaningExecutor() = default;
    virtual CleaningReport execute(const CleaningPlan& plan, const ProgressCallback& progress) = 0;
    virtual UndoResult undo(const CleaningReport& report) = 0;
};

} // namespace ovra
