#pragma once
#include "common/Expected.h"
#include "domain/ModuleMetadata.h"
#include "domain/ScanProgress.h"
#include "domain/ScanResult.h"

#include <stop_token>

namespace ovra {

// One cleaning module's scan. Scans of several modules run at the same time, so state that
// scanners share has a lock of its own.
class ScannerModule {
public:
    virtual ~ScannerModule() = default;

    // The module served; its title names the module while it runs and when it fails.
    virtual ModuleMetadata metadata() const = 0;
    // Runs on the caller's (worker) thread and may take long. `progress` may be called any
    // number of times. A requested stop ends the scan with an error or with what was found,
    // as the module decides.
    virtual Expected<ScanResult> scan(const ProgressCallback& progress, std::stop_token stop) = 0;
};

} // namespace ovra
