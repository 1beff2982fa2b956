#include "app/OvraMain.h"

#include "app/AppDelegate.h"
#include "app/LaunchMode.h"
#include "app/StartupTrace.h"
#include "app/TrayStylePreviews.h"
#include "design/locale/OLocale.h"
#include "design/locale/StringSettings.h"
#include "infrastructure/OvraEnvironment.h"
#include "infrastructure/updates/AppBundleInfo.h"
#include "platform/desktop/DisplayPlatform.h"
#include "platform/desktop/FontConfigPreload.h"
#include "platform/kernel/ProgramFile.h"
#include "platform/settings/Defaults.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QThreadPool>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ovra {

namespace {

// The toolkit's messages while the application object connects to the display. When it cannot
// connect, the toolkit reports a fatal error and aborts; the program instead ends with one line
// that says why and status 1. Once it has connected, what it said is passed on as it was.
class DisplayConnection {
public:
    DisplayConnection() { previous_ = qInstallMessageHandler(&DisplayConnection::hold); }
    ~DisplayConnection() {
        qInstallMessageHandler(previous_);
        for (const auto& m : held_) {
            const QMessageLogContext context(nullptr, 0, nullptr, m.category.c_str());
            previous_(m.type, context, m.text);
        }
    }

private:
    struct Message {
        QtMsgType type;
        std::string category;
        QString text;
    };
    static void hold(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (type == QtFatalMsg) {
            const auto line = DisplayPlatform::unreachableMessage(DisplayPlatform::processEnvironment());
            std::fwrite(line.data(), 1, line.size(), stderr);
            std::fflush(stderr);
            std::_Exit(1);
        }
        held_.push_back({type, context.category ? context.category : "", text});
    }
    static inline QtMessageHandler previous_ = nullptr;
    static inline std::vector<Message> held_;
};

} // namespace

int OvraMain::run(int argc, char** argv) {
    // "--version" answers before anything else starts: no display, no settings, no instance check.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--version") == 0) {
            const auto info = AppBundleInfo::compiled();
            const auto* version = info.find("CFBundleShortVersionString");
            std::cout << "Ovra " << (version && version->string() ? *version->string() : std::string("0.0.0")) << '\n';
            return 0;
        }

    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    // The usage, and a wrong option, answer before anything starts too.
    if (LaunchModes::asksForHelp(arguments)) {
        std::cout << LaunchModes::usage();
        return 0;
    }
    if (const auto refused = LaunchModes::refusal(arguments)) {
        std::cerr << LaunchModes::refusalMessage(*refused);
        return 2;
    }

    StartupTrace::mark("program loaded");
    const auto mode = LaunchModes::modeOf(arguments);
    // Headless modes never touch the display.
    const bool gui = !mode || !LaunchModes::isHeadless(*mode);
    // The font configuration is read while the services start and the display connects.
    std::optional<FontConfigPreload> fontConfig;
    if (gui) fontConfig.emplace();

    // The normal start wires its services on a worker while the application object connects
    // to the display. Its settings store is made here, on the GUI thread its signals belong to.
    // The first window's usual page shows the monitor's first tick but not the process lists,
    // the machine's facts or the detail pass: those wait until the window is painted
    // (AppDelegate). A page opened by name may show them, and has them read at once.
    const bool usualFirstPage = !std::any_of(arguments.begin(), arguments.end(),
                                             [](const QString& a) { return a.startsWith(QStringLiteral("--open=")); });
    if (!mode)
        OvraEnvironment::startLive(
            {.defaults = Defaults::openUserDefaults(), .program = runningProgramFile(), .holdUnaskedReadings = usualFirstPage});
    StartupTrace::mark("services started");

    // The normal start picks its window system when the user named none (render modes keep the
    // one they are given). It goes in as the first argument, so a "-platform" the user typed
    // still wins, and it is not passed on to the programs the app starts, as a variable would be.
    std::vector<char*> guiArguments(argv, argv + argc);
    std::string platform;
    if (!mode)
        if (const auto chosen = DisplayPlatform::chosen(DisplayPlatform::processEnvironment())) {
            platform = *chosen;
            static char platformOption[] = "-platform";
            guiArguments.insert(guiArguments.begin() + 1, {platformOption, platform.data()});
        }
    int guiArgumentCount = static_cast<int>(guiArguments.size());
    guiArguments.push_back(nullptr);

    std::unique_ptr<QCoreApplication> app;
    if (gui) {
        DisplayConnection connecting;
        app = std::make_unique<QApplication>(guiArgumentCount, guiArguments.data());
    } else
        app = std::make_unique<QCoreApplication>(argc, argv);
    StartupTrace::mark("application object");
    // The installed font families are listed (from the configuration the preload above read)
    // on a worker while this thread goes on; the first text measured waits only for what is
    // left of it. The application object waits for the pool's workers before it ends.
    if (gui) QThreadPool::globalInstance()->start([] { QFontDatabase::families(); });
    QCoreApplication::setApplicationName(QStringLiteral("Ovra"));
    // Matches the installed desktop entry, so the desktop shows the entry's name and icon for
    // the window.
    if (gui) QGuiApplication::setDesktopFileName(QStringLiteral("com.ovra.app"));
    // The style that draws the toolkit's own widgets in the palette's colours, whatever the
    // desktop's style, so they follow the app's appearance and theme.
    if (gui) QApplication::setStyle(QStringLiteral("Fusion"));
    StartupTrace::mark("style");

    OLocale::setSettings(makeStringSettings(Defaults::openUserDefaults()));
    StartupTrace::mark("settings for the texts");
    // The settings page previews menu-bar styles with the tray's own glyphs.
    if (gui) TrayStylePreviews::install();
    StartupTrace::mark("tray style previews");

    AppDelegate delegate;
    if (const auto status = delegate.applicationDidFinishLaunching(QCoreApplication::arguments())) {
        OvraEnvironment::dropStartedLive();
        // The font listing started above must not outlive the application object's window
        // system, which goes before the object waits for the pool (a second copy ends at once).
        QThreadPool::globalInstance()->waitForDone();
        return *status;
    }
    return QCoreApplication::exec();
}

} // namespace ovra
