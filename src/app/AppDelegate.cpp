#include "app/AppDelegate.h"

#include "app/FirstPaint.h"
#include "app/PageFactory.h"
#include "app/ResponsivenessProbe.h"
#include "app/SingleInstance.h"
#include "app/StartupTrace.h"
#include "app/StatusItemHosts.h"
#include "app/modes/HeadlessModes.h"
#include "app/modes/IconRender.h"
#include "app/modes/LayoutRender.h"
#include "app/modes/LiveShotRenderer.h"
#include "app/modes/ProbeSensors.h"
#include "app/modes/SelfTest.h"
#include "app/modes/ShotRenderer.h"
#include "common/OvraLog.h"
#include "common/Paths.h"
#include "design/controls/OThumbnail.h"
#include "design/locale/OLocale.h"
#include "design/motion/OMotion.h"
#include "design/motion/OPacing.h"
#include "design/symbols/OAppIcon.h"
#include "design/tokens/AppAppearance.h"
#include "domain/DefaultSafetyEngine.h"
#include "domain/ScannerModule.h"
#include "features/menubar/MenuBarController.h"
#include "features/model/AppModel.h"
#include "features/monitor/ChartFrames.h"
#include "features/shell/DetailView.h"
#include "features/shell/MainWindow.h"
#include "features/shell/RootView.h"
#include "infrastructure/OvraEnvironment.h"
#include "infrastructure/cleaning/LocalFileSystemService.h"
#include "infrastructure/monitoring/FigureReport.h"
#include "infrastructure/monitoring/LiveMonitor.h"
#include "infrastructure/monitoring/MetricsHistoryStore.h"
#include "infrastructure/scanning/DeepScanner.h"
#include "platform/desktop/ActivationToken.h"
#include "platform/desktop/DesktopThumbnailSource.h"
#include "platform/desktop/SystemAppearance.h"
#include "platform/desktop/TerminationSignals.h"
#include "platform/settings/Defaults.h"
#include "platform/settings/DefaultsFileWatcher.h"

#include <QApplication>
#include <QPointer>

#include <filesystem>
#include <iostream>

namespace ovra {

namespace {

// Its own services over the user's home: the headless scan never builds the app model.
std::shared_ptr<ScannerModule> makeHeadlessDeepScanner() {
    const auto home = homeFolder();
    return std::make_shared<DeepScanner>(std::make_shared<LocalFileSystemService>(), std::make_shared<DefaultSafetyEngine>(home),
                                         home);
}

} // namespace

AppDelegate::AppDelegate() = default;
AppDelegate::~AppDelegate() {
    probe_.reset();
    menuBar_.reset(); // before the tray host it draws into
    statusHost_.reset();
    OThumbnail::setGenerator({}); // the desktop source ends before the application object
}

std::optional<int> AppDelegate::applicationDidFinishLaunching(const QStringList& arguments) {
    const auto mode = LaunchModes::modeOf(arguments);
    // The app model restores the stored language as it starts; a mode has no model.
    if (mode) OLocale::load();
    if (const auto lang = LaunchModes::languageOf(arguments)) OLocale::setCurrent(*lang);

    if (mode) return runMode(*mode);

    // A logout's SIGTERM and a terminal's Ctrl+C end the app like its quit command. In place
    // before the instance socket exists, so no signal can end the process and leave it behind.
    signals_ = std::make_unique<TerminationSignals>();
    connect(signals_.get(), &TerminationSignals::received, this, [](int signalNumber) {
        OvraLog::app().info("Quitting on signal %d", {static_cast<std::int64_t>(signalNumber)});
        QCoreApplication::quit();
    });
    instance_ = std::make_unique<SingleInstance>();
    if (instance_->claim(LaunchModes::handedOver(arguments)) == SingleInstance::Role::secondary) {
        // What acts only while the window first opens cannot reach the running copy; it is named.
        for (const auto& option : LaunchModes::startOnly(arguments))
            std::cerr << "ovra: a copy already runs, so '" << option.toLocal8Bit().toStdString()
                      << "' was not applied; it acts only when Ovra starts\n";
        return 0;
    }
    StartupTrace::mark("single instance");

    normalStart();
    return std::nullopt;
}

std::optional<int> AppDelegate::runMode(LaunchMode mode) {
    switch (mode) {
    case LaunchMode::diskbench: {
        auto service = HeadlessModes::makeDiskBenchmark();
        return HeadlessModes::runDiskBench(*service, std::cout, std::cerr);
    }
    case LaunchMode::deepscan: {
        auto scanner = makeHeadlessDeepScanner();
        return HeadlessModes::runDeepScan(*scanner, std::cout, std::cerr);
    }
    case LaunchMode::probeSensors: ProbeSensors::run(std::cerr); return 0;
    case LaunchMode::figures: std::cout << formatFigureReport(figureReport()); return 0;
    case LaunchMode::selftest: return SelfTest::run(*OvraEnvironment::live(), std::cerr) ? 0 : 1;
    case LaunchMode::shots: return ShotRenderer::renderShots(std::cerr);
    case LaunchMode::icon: return IconRender::renderIcon(std::cerr);
    case LaunchMode::menubar: return IconRender::renderMenuBar(std::cerr);
    case LaunchMode::glyphs: return IconRender::renderGlyphs(std::cerr);
    case LaunchMode::layout: return LayoutRender::renderLayout(std::cerr);
    case LaunchMode::liveshots: return LiveShotRenderer::renderLiveShots(std::cerr);
    }
    return 2;
}

void AppDelegate::followDesktopAppearance() {
    appearance_ = std::make_unique<SystemAppearance>();
    const auto apply = [source = appearance_.get()] {
        // Setting the provider again repaints every widget in the new scheme.
        OAppearance::setSystemSchemeProvider([source = QPointer(source)]() -> std::optional<OColorScheme> {
            const auto dark = source ? source->prefersDark() : std::nullopt;
            if (!dark) return std::nullopt;
            return *dark ? OColorScheme::dark : OColorScheme::light;
        });
        OMotion::setReduceMotion(source->reduceMotion().value_or(false));
    };
    apply();
    connect(appearance_.get(), &SystemAppearance::changed, this, apply);
}

void AppDelegate::normalStart() {
    followDesktopAppearance();
    // A native Wayland window pays about three times X's wake-ups for each frame it shows: every
    // animated control takes fewer frames there, and the monitor page's charts fewer, longer steps.
    if (QGuiApplication::platformName().startsWith(QStringLiteral("wayland"))) {
        OPacing::setFrameInterval(OPacing::costlyFrame);
        ChartFrames::setIntervalMs(ChartFrames::costlyFramesIntervalMs);
    }
    StartupTrace::mark("desktop appearance");
    // The desktop's thumbnails (its cache, then its thumbnail service), else bounded decoding;
    // never decoding anything but a regular file (a pipe would block a worker for good).
    OThumbnail::setGenerator([desktop = std::make_shared<DesktopThumbnailSource>()](const QString& path, int side) {
        const std::filesystem::path file = path.toStdString();
        std::error_code ec;
        if (!std::filesystem::is_regular_file(file, ec)) return std::optional<QImage>();
        if (auto image = desktop->thumbnail(file, side)) return image;
        return OThumbnail::defaultGenerator(path, side);
    });
    auto& model = AppModel::shared();
    StartupTrace::mark("app model");
    // The metrics history is written every 30 ticks; what came since is written on the way out.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [history = model.env()->metricsHistory()] {
        history->flush();
        history->waitForWrites();
    });
    // Settings written by another process (a render mode, an editor) reach every page and the tray.
    settingsFile_ = std::make_unique<DefaultsFileWatcher>(model.env()->defaults());
    window_ = std::make_unique<MainWindow>(model);
    StartupTrace::mark("main window");
    window_->root()->setDetailSetup([](DetailView& detail) { detail.setPageFactory(&buildPage); });
    StartupTrace::mark("first page");
    // A second start's page, appearance, language and welcome, before its window request.
    connect(instance_.get(), &SingleInstance::optionsReceived, this,
            [](const QStringList& options) { AppModel::shared().followOptions(options); });
    connect(instance_.get(), &SingleInstance::activateRequested, this, [this](const QByteArray& token) {
        // The second copy's token lets the window come forward where the desktop asks for one
        // (on another workspace, say): spent by the activation that follows.
        ActivationToken::spendOnNextActivation(token);
        applicationShouldHandleReopen(false);
    });
    window_->show();
    window_->raise();
    window_->activateWindow();
    StartupTrace::mark("window shown");
    probe_ = ResponsivenessProbe::fromEnvironment(model, window_.get());
    // What the first screen does not show waits until it is painted.
    FirstPaint::then(window_.get(), [this] {
        StartupTrace::firstPaint();
        afterFirstPaint();
    });
}

void AppDelegate::afterFirstPaint() {
    auto& model = AppModel::shared();
    // The process lists, machine facts and detail pass the first window did not ask for (OvraMain).
    model.env()->liveMonitor().releaseUnaskedReadings();
    model.storeRestoredSettings();
    // Title bars, taskbars and switchers show the app's icon for each of its windows; every
    // window shown so far takes it up when it is set.
    QApplication::setWindowIcon(OAppIcon::windowIcon());
    window_->addAppMenu();
    StartupTrace::mark("window icon and menu");
    // The tray: the controller starts the monitor tick. With a tray the app lives on when its
    // window closes; without one the window is the app's only presence and closing it quits.
    statusHost_ = makeStatusItemHost();
    MenuBarController::Actions actions{
        .showMainWindow = [this] { applicationShouldHandleReopen(false); },
        .quit = [] { QCoreApplication::quit(); },
    };
    MenuBarController::Options options{
        .desktopPrefersDark = [source = QPointer(appearance_.get())]() -> std::optional<bool> {
            return source ? source->prefersDark() : std::nullopt;
        },
        .measurePanel = &MenuBarController::screenPanelColour,
        .showDelay = std::chrono::milliseconds(200),
    };
    menuBar_ =
        std::make_unique<MenuBarController>(model, model.env()->defaults(), *statusHost_, std::move(actions), std::move(options));
    connect(appearance_.get(), &SystemAppearance::changed, menuBar_.get(), &MenuBarController::followPanel);
    StartupTrace::mark("tray");
    QApplication::setQuitOnLastWindowClosed(!statusHost_->hasTray());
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
