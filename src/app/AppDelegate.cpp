#include "app/AppDelegate.h"

#include "app/HeadlessModes.h"
#include "features/MainWindow.h"
#include "app/SingleInstance.h"
#include "common/OvraLog.h"
#include "design/core/OLocale.h"
#include "domain/ScannerModule.h"
#include "features/AppModel.h"

#include <QApplication>

#include <iostream>

namespace ovra {

namespace {

// Slot: the headless deep scan builds DeepScanner(fs, safety, home) once the scanners land.
std::shared_ptr<ScannerModule> makeHeadlessDeepScanner() { return nullptr; }

} // namespace

AppDelegate::AppDelegate() = default;
AppDelegate::~AppDelegate() = default;

bool AppDelegate::isAvailable(LaunchMode mode) {
    switch (mode) {
    case LaunchMode::diskbench: return true;
    case LaunchMode::deepscan: return makeHeadlessDeepScanner() != nullptr;
    default: return false;  // render, self-test and sensor-probe modes land with the developer modes
    }
}

std::optional<int> AppDelegate::applicationDidFinishLaunching(const QStringList& arguments) {
    if (const auto lang = LaunchModes::languageOf(arguments)) OLocale::setCurrent(*lang);

    if (const auto mode = LaunchModes::modeOf(arguments)) return runMode(*mode);

    instance_ = std::make_unique<SingleInstance>();
    if (instance_->claim() == SingleInstance::Role::secondary) return 0;

    normalStart();
    return std::nullopt;
}

std::optional<int> AppDelegate::runMode(LaunchMode mode) {
    if (!isAvailable(mode)) {
        std::cerr << "ovra: " << LaunchModes::switchText(mode)
                  << " is not available in this build (its subsystem has not landed yet)\n"
                  << std::flush;
        return 2;
    }
    switch (mode) {
    case LaunchMode::diskbench: {
        auto service = HeadlessModes::makeDiskBenchmark();
        return HeadlessModes::runDiskBench(*service, std::cout, std::cerr);
    }
    case LaunchMode::deepscan: {
        auto scanner = makeHeadlessDeepScanner();
        return HeadlessModes::runDeepScan(*scanner, std::cout, std::cerr);
    }
    default: return 2;
    }
}

void AppDelegate::normalStart() {
    auto& model = AppModel::shared();
    window_ = std::make_unique<MainWindow>(model);
    connect(instance_.get(), &SingleInstance::activateRequested, this,
            [this] { applicationShouldHandleReopen(window_->isVisible() && !window_->isMinimized()); });
    // The menu-bar controller starts the monitor timer once it exists; until then the launch
    // routine does.
    model.startMetricsTimer();
    window_->show();
    window_->raise();
    window_->activateWindow();
}

bool AppDelegate::applicationShouldHandleReopen(bool hasVisibleWindows) {
    if (!hasVisibleWindows && window_) {
        window_->showNormal();
        window_->raise();
        window_->activateWindow();
    }
    return true;
}

} // namespace ovra
