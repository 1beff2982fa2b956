#pragma once
#include "common/Expected.h"
#include "domain/ScanProgress.h"
#include "domain/ScanResult.h"
#include "domain/ScannerModule.h"

#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

namespace ovra {

// Runs several scanner modules at once as one scan and hands back one merged list.
class ScanCoordinator {
public:
    using FailureCallback = std::function<void(const std::string& moduleTitle)>;

    explicit ScanCoordinator(std::vector<std::shared_ptr<ScannerModule>> modules);

    // Blocks the calling (worker) thread while every module runs on a thread of its own.
    // `progress` and `onModuleFailure` are called from those threads, possibly at the same
    // time, never under a lock. The results of the modules that succeeded come de-duplicated,
    // in the order the modules finished; the first recorded module error is returned only when
    // no module gave a result. A requested `stop` is passed on to every module, which decides
    // how to end.
    Expected<std::vector<ScanResult>> scanAll(const ProgressCallback& progress, const FailureCallback& onModuleFailure,
                                              std::stop_token stop = {}) const;

private:
    std::vector<std::shared_ptr<ScannerModule>> modules_;
};

} // namespace ovra
