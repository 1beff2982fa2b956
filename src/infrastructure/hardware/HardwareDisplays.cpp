// Displays of HardwareProfileService, from the GUI application's screens.
#include "common/Format.h"
#include "design/locale/Localization.h"
#include "infrastructure/hardware/HardwareProfileService.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace ovra {

std::string DisplayInfo::resolutionText() const { return formatInt(pixelWidth) + " × " + formatInt(pixelHeight); }

std::string DisplayInfo::scaledText() const {
    return formatInt(pointWidth) + " × " + formatInt(pointHeight) + " @ " + formatFixed(scale, 1) + "x";
}

// Turns plain screen facts into display data without any Qt call. For a screen that is not
// identified, the refresh rate, diagonal and built-in flag keep their defaults, and the pixel size
// is the frame times the scale: 1536 at 1.25 gives 1920.
DisplayInfo HardwareProfileService::displayInfo(std::int64_t index, const ScreenFacts& f) {
    DisplayInfo d;
    d.id = index;
    d.scale = f.scale;
    d.pointWidth = static_cast<std::int64_t>(f.frameWidth);
    d.pointHeight = static_cast<std::int64_t>(f.frameHeight);
    d.pixelWidth = static_cast<std::int64_t>(f.frameWidth * f.scale);
    d.pixelHeight = static_cast<std::int64_t>(f.frameHeight * f.scale);
    if (f.identified) {
        double rate = 60;
        if (f.modePixels) {
            d.pixelWidth = f.modePixels->first;
            d.pixelHeight = f.modePixels->second;
            if (f.modeRefresh > 0) rate = static_cast<double>(std::llround(f.modeRefresh));
        }
        double fastest = 0;
        for (double r : f.allModeRefresh) fastest = std::max(fastest, r);
        // The half hertz of slack keeps ordinary 60 Hz modes from counting as fast ones.
        d.proMotion = fastest > 60.5;
        const double roundedFastest = static_cast<double>(std::llround(fastest));
        // Shows the fastest mode, not the current one: running at 60 with a 143.98 mode available
        // gives 144. Without a usable mode rate, 60 is the floor.
        d.refreshHz = static_cast<std::int64_t>(roundedFastest > rate ? std::max(rate, roundedFastest) : rate);
        // A panel of 345 by 194 mm has a diagonal of about 395.8 mm, which is 15.6 inches.
        if (f.widthMM > 0 && f.heightMM > 0) d.diagonalInches = std::sqrt(f.widthMM * f.widthMM + f.heightMM * f.heightMM) / 25.4;
        d.isBuiltin = f.builtin;
    }
    d.isHDR = f.maxEdrValue > 1.0;
    d.name = f.name.empty() ? oLocF("显示器 %d", {index + 1}) : f.name;
    return d;
}

std::vector<DisplayInfo> HardwareProfileService::displays() const {
    std::vector<DisplayInfo> out;
    // A process without a GUI application object has no screens to ask, so the list is empty.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return out;
    const auto screens = QGuiApplication::screens();
    for (qsizetype i = 0; i < screens.size(); ++i) {
        const QScreen* s = screens[i];
        ScreenFacts f;
        const QString connector = s->name();
        // Either part may be empty; trimming removes the space left over, and the connector name
        // stands in when both are.
        QString name = (s->manufacturer() + " " + s->model()).trimmed();
        if (name.isEmpty()) name = connector;
        f.name = name.toStdString();
        f.scale = s->devicePixelRatio();
        f.frameWidth = s->geometry().width();
        f.frameHeight = s->geometry().height();
        const QSize pixels = s->size() * s->devicePixelRatio();
        f.modePixels = std::make_pair<std::int64_t, std::int64_t>(pixels.width(), pixels.height());
        f.modeRefresh = s->refreshRate();
        f.allModeRefresh = {s->refreshRate()}; // Qt reports the current mode only
        f.widthMM = s->physicalSize().width();
        f.heightMM = s->physicalSize().height();
        // These connector types carry internal panels. An external "DP-1" does not match, because
        // the test is on the start of the name.
        f.builtin = connector.startsWith("eDP") || connector.startsWith("LVDS") || connector.startsWith("DSI");
        out.push_back(displayInfo(i, f));
    }
    return out;
}

} // namespace ovra
