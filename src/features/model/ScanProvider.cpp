/*
 * Builds the two kinds of scan as callables that own shared pointers to what they use, so a
 * provider can outlive the code that made it. Both return a list of results or an error.
 */
#include "features/model/ScanProvider.h"

#include "design/locale/Localization.h"
#include "domain/ScanCoordinator.h"
#include "domain/ScannerModule.h"
#include "features/model/FailureBox.h"
#include "infrastructure/OvraEnvironment.h"

namespace ovra {

std::string noScannerMessage() { return oLoc("此模块暂无可用的扫描器"); }

ScanProvider makeModuleScanProvider(std::shared_ptr<const OvraEnvironment> env, ModuleID id) {
    return [env = std::move(env), id = std::move(id)](const ProgressCallback& progress,
                                                      std::stop_token stop) -> Expected<std::vector<ScanResult>> {
        const auto scanner = env->scanner(id);
        if (!scanner) return DomainError{noScannerMessage()};
        auto result = scanner->scan(progress, std::move(stop));
        if (!result) return result.error();
        // One module gives one result, wrapped in a one-element list to fit the shape a smart scan
        // returns.
        return std::vector<ScanResult>{std::move(result.value())};
    };
}

ScanProvider makeSmartScanProvider(std::shared_ptr<const OvraEnvironment> env, std::shared_ptr<FailureBox> box) {
    return [env = std::move(env), box = std::move(box)](const ProgressCallback& progress,
                                                        std::stop_token stop) -> Expected<std::vector<ScanResult>> {
        // Taken before the modules run and captured by value, so a failure is still added under
        // its own scan if another begins meanwhile.
        const auto scan = box->begin();
        const auto coordinator = env->smartScanCoordinator();
        return coordinator->scanAll(
            progress, [box, scan](const std::string& name) { box->add(scan, name); }, std::move(stop));
    };
}

} // namespace ovra
