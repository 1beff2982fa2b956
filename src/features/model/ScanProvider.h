#pragma once
// The scans a cleaning session can run: one module's scanner, or the smart scan over several
// modules. A provider runs blocking on a worker thread and stops when its token asks it to.
#include "common/Expected.h"
#include "domain/DeleteIntent.h"
#include "domain/ModuleID.h"
#include "domain/ScanProgress.h"
#include "domain/ScanResult.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace ovra {

class FailureBox;
class OvraEnvironment;

// Runs one scan on the calling worker thread; `progress` may be called from any thread.
using ScanProvider = std::function<Expected<std::vector<ScanResult>>(const ProgressCallback& progress, std::stop_token stop)>;
// Runs on a worker thread with the locations about to be cleaned, before they are cleaned.
using BeforeCleanStep = std::function<void(const std::vector<std::filesystem::path>& locations)>;

// Asks the environment for the module's scanner at every scan, so definition-driven scanners
// see the definitions on disk at that moment. A module without a scanner fails its scan with
// a message that says so. Holds the environment, never the model.
ScanProvider makeModuleScanProvider(std::shared_ptr<const OvraEnvironment> env, ModuleID id);

// Begins a new scan in the box, runs a new smart-scan coordinator and adds each failed
// module's title under that scan.
ScanProvider makeSmartScanProvider(std::shared_ptr<const OvraEnvironment> env, std::shared_ptr<FailureBox> box);

// The text of a module scan that has no scanner.
std::string noScannerMessage();

} // namespace ovra
