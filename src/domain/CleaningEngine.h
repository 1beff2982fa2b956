#pragma once
#include "domain/CleaningPlan.h"
#include "domain/CleaningReport.h"
#include "domain/FileSystemService.h"
#include "domain/PrivilegedCleaningService.h"
#include "domain/SafetyEngine.h"
#include "domain/ScanProgress.h"
#include "domain/UndoResult.h"

#include <memory>
#include <stop_token>

namespace ovra {

// Carries out cleaning plans and puts trashed items back. Every item is checked again right
// before it goes, and removed exactly where it was judged (the file-system service acts through
// folders opened without following links); one bad item becomes a failure line and the run goes on. The engine keeps no
// state between or during calls (each run owns its totals), so calls may run on several worker
// threads at once; each call blocks its thread, including while the daemon works.
class CleaningEngine {
public:
    CleaningEngine(std::shared_ptr<SafetyEngine> safety, std::shared_ptr<FileSystemService> fs,
                   std::shared_ptr<PrivilegedCleaningService> privileged);

    // Items in plan order. A requested stop is looked at before each item: the report then
    // covers what was done so far. `progress` runs synchronously on the calling thread.
    CleaningReport execute(const CleaningPlan& plan, const ProgressCallback& progress = {}, std::stop_token stop = {}) const;
    UndoResult undo(const CleaningReport& report) const;

    static constexpr const char* kReasonNoHelper = "需要安装并批准特权助手";
    static constexpr const char* kReasonHelperNeedsPermanent = "管理员权限项目当前仅支持明确确认后的彻底删除";
    static constexpr const char* kReasonHelperFailed = "特权助手拒绝或删除失败";
    static constexpr const char* kReasonNotExact = "路径不规范或经过符号链接，已拒绝";
    static constexpr const char* kReasonRecheckDenied = "删除前安全复校未通过（路径可能已变化）";

private:
    std::shared_ptr<SafetyEngine> safety_;
    std::shared_ptr<FileSystemService> fs_;
    std::shared_ptr<PrivilegedCleaningService> privileged_;
};

} // namespace ovra
