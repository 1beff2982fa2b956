/*
 * Captures the app's pages and tray panels as image files, in dark and light, from one live model.
 * Each page is built by a maker function, put into an off-screen window by show, then forced into
 * a scheme, given time and grabbed by capture; it is destroyed before the next one is built. The
 * settings guard and the animation switch come before the model, and the model's block ends before
 * the settings are put back. Shots that need a warm-up, a theme or a changed setting run first,
 * the plain table last.
 */
#include "app/modes/LiveShotRenderer.h"

#include "app/PageFactory.h"
#include "design/tokens/OColor.h"
#include "design/tokens/OTheme.h"
#include "features/menubar/MenuMetricPanel.h"
#include "features/model/AppModel.h"
#include "features/model/PageContext.h"
#include "features/model/SettingsKeys.h"
#include "features/monitor/MonitorView.h"
#include "features/shell/PageRoute.h"
#include "infrastructure/OvraEnvironment.h"
#include "platform/settings/Defaults.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>

namespace ovra {

namespace {

// A tray panel on a rounded surface card, 16 points inside the page's edges.
class PanelCard : public QWidget {
public:
    explicit PanelCard(QWidget* panel) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(16, 16, 16, 16);
        layout->addWidget(panel, 0, Qt::AlignTop | Qt::AlignHCenter);
        layout->addStretch(1);
        // The layout has made this card the panel's parent, so Qt deletes the panel with the card
        // and the pointer is only borrowed.
        panel_ = panel;
    }
    // The page size that shows the whole panel: at least `size`.
    QSize fitting(QSize size) const {
        panel_->ensurePolished();
        // The width is settled first because the height of wrapped content depends on it: a panel
        // with height-for-width is asked at exactly this width.
        const int w = panel_->width() > 0 ? std::max(panel_->width(), panel_->minimumWidth()) : panel_->sizeHint().width();
        const int h = panel_->hasHeightForWidth() ? panel_->heightForWidth(w) : panel_->sizeHint().height();
        // 32 is the 16-point margin on both sides. A panel 320 wide and 600 high, asked to fit 320
        // by 560, needs 352 by 632; a larger page size is kept.
        return size.expandedTo({w + 32, h + 32});
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath card;
        const QRect inner = panel_->geometry();
        // QRect::bottom() is the last row inside the rectangle, hence the + 1: a panel at y 16
        // with height 500 has bottom 515, and the card becomes 515 + 1 - 16 = 500 high. The
        // stretch below the panel stays outside the card.
        card.addRoundedRect(QRectF(16, 16, width() - 32, inner.bottom() + 1 - 16), 16, 16);
        p.fillPath(card, OColor::surface.resolve(OAppearance::isDark(this)));
    }

private:
    QWidget* panel_;
};

} // namespace

void LiveShotRenderer::runEventLoop(std::chrono::milliseconds time) { runEventLoopFor(time); }

int LiveShotRenderer::renderLiveShots(std::ostream& err) { return renderLiveShots(err, Options{}); }

int LiveShotRenderer::renderLiveShots(std::ostream& err, const Options& options) {
    // Calling an empty std::function throws, so a missing pump is replaced by the real event loop
    // here, once for all shots.
    const Pump pump = options.pump ? options.pump : Pump(&LiveShotRenderer::runEventLoop);
    auto env = OvraEnvironment::live();
    // Takes its snapshot when it is made, so it has to stand before the theme and setting changes
    // below.
    SettingsRestorer restorer(env->defaults());
    const StillFrames still;
    RenderOutput out(RenderOutput::shotsFolder);
    {
        // The model and the process watch end with this block, so nothing they store on their way
        // out can come after the restore.
        AppModel model(env);
        // The processes are read throughout, as while a view lists them: each shot that lists
        // them shows shares measured over a tick, not the first reading's.
        const auto processes = model.watchProcesses();
        model.refreshMetrics();
        model.startMetricsTimer();
        const PageContext context{.env = env, .settings = env->defaults(), .app = &model};

        using Make = std::function<QWidget*()>;
        // One capture: the page over the canvas in a window of its own that is shown but never
        // reaches a screen, given time to settle, then drawn at the screen's pixel ratio.
        const auto capture = [&](const std::string& name, QWidget* shown, bool dark) {
            // The scheme is set per capture and not in show, because one window may be captured in
            // both. Setting a dynamic property does not repaint by itself, hence the update().
            forceScheme(*shown, dark);
            shown->update();
            pump(settleTime);
            // A panel that grew while it settled gets the room it now needs.
            for (auto* child : shown->children())
                if (auto* card = dynamic_cast<PanelCard*>(child)) {
                    // Fitting starts from the window's current size, so the window can grow here
                    // but not shrink.
                    const QSize need = card->fitting(shown->size());
                    if (need != shown->size()) shown->setFixedSize(need);
                }
            // A failed write does not stop the run; out counts the files that were written, and
            // finish judges by that count.
            out.write(shown->grab().toImage(), name + (dark ? "-dark.png" : "-light.png"));
        };
        const auto show = [&](QWidget* page, QSize size) {
            auto* shown = overBackdrop(page, size);
            // Both settings belong before show(): the attribute has to be there when the window is
            // first shown, and changing window flags hides a window that is already visible.
            shown->setAttribute(Qt::WA_DontShowOnScreen);
            shown->setWindowFlag(Qt::FramelessWindowHint);
            if (auto* card = dynamic_cast<PanelCard*>(page)) shown->setFixedSize(card->fitting(size));
            shown->show();
            return std::unique_ptr<QWidget>(shown);
        };
        const auto once = [&](const std::string& name, const Make& make, QSize size, bool dark) {
            // Tested before make(), so a shot that is not selected costs neither the building of
            // its page nor the settling time.
            if (!options.selection.includes(name)) return;
            auto shown = show(make(), size);
            capture(name, shown.get(), dark);
            shown.reset();
            // Objects the page released with deleteLater go now, while the model and the context
            // they may refer to still exist. The event type is named because a plain
            // sendPostedEvents() may leave deferred deletions waiting.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        };
        // The route is copied into the maker, which runs after this call has returned; the context
        // is held by reference and outlives every maker in this block.
        const auto routed = [&](PageRoute route) -> Make { return [&context, route] { return buildPage(route, context); }; };
        const auto monitor = [&](MonitorTab tab) -> Make {
            return [&context, tab] { return new MonitorView(MonitorServices::of(context), tab); };
        };
        const auto panel = [&](MenuMetric metric) -> Make {
            return [&model, metric] { return new PanelCard(new MenuMetricPanel(model, metric, {})); };
        };
        const auto route = [](PageKind kind, const ModuleID& id, std::string device = {}) {
            return PageRoute{kind, id, std::nullopt, std::move(device)};
        };

        struct Entry {
            std::string name;
            Make make;
            QSize size;
        };
        // Makers are stored instead of widgets because each entry is built anew for each scheme.
        // The name is both the file stem and what the selection compares. For the tray panels the
        // size is a lower bound, which show raises to fit the card.
        const std::vector<Entry> table{
            {"10-hardware", routed(route(PageKind::hardware, ModuleID::hardware)), {1120, 820}},
            {"11-monitor", monitor(MonitorTab::overview), {1120, 820}},
            {"12-menu-cpu", panel(MenuMetric::cpu), {320, 560}},
            {"13-menu-memory", panel(MenuMetric::memory), {320, 560}},
            {"14-menu-network", panel(MenuMetric::network), {320, 320}},
            {"22-menu-temp", panel(MenuMetric::temperature), {320, 560}},
            {"23-menu-disk", panel(MenuMetric::disk), {320, 480}},
            {"24-spacemap-idle", routed(route(PageKind::spaceMap, ModuleID::spaceMap)), {1080, 720}},
            {"25-diskbench", routed(route(PageKind::diskBenchmark, ModuleID::diskSpeed, "APPLE SSD AP0512Q")), {1080, 720}},
            {"26-menu-gpu", panel(MenuMetric::gpu), {320, 400}},
            {"15-settings", routed(route(PageKind::settings, ModuleID::settings)), {900, 1180}},
            {"20-dashboard", routed(route(PageKind::smartScan, ModuleID::smartScan)), {900, 820}},
        };

        // The network tab, warmed once and captured in both schemes.
        if (options.selection.includes("19-network")) {
            auto shown = show(monitor(MonitorTab::network)(), {1120, 900});
            // One warm-up serves both schemes because the same window stays open: 3500 + 2 × 3000
            // = 9500 ms, where two separate windows would take 13000 ms.
            pump(networkWarmUp);
            for (const bool dark : {true, false}) capture("19-network", shown.get(), dark);
            shown.reset();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        // Each theme is set before its page is built, so the page already finds it while it is
        // constructed. Aurora then stays for all later shots, until the restorer brings back the
        // theme found at the start.
        OThemeStore::setCurrent(OTheme::ocean());
        once("16-monitor-ocean", monitor(MonitorTab::overview), {1120, 820}, true);
        OThemeStore::setCurrent(OTheme::sunset());
        once("17-hardware-sunset", routed(route(PageKind::hardware, ModuleID::hardware)), {1120, 820}, true);
        OThemeStore::setCurrent(OTheme::aurora());
        if (options.selection.includes("21-monitor-cpu-heat")) {
            // Written before the page is made, so the page starts with this value. The key's
            // length is passed along, so its name need not end in a null character.
            env->defaults()->setValue(QString::fromUtf8(SettingsKeys::monitorCoreViz.name.data(),
                                                        static_cast<qsizetype>(SettingsKeys::monitorCoreViz.name.size())),
                                      QStringLiteral("heat"));
            once("21-monitor-cpu-heat", monitor(MonitorTab::cpu), {1120, 1100}, true);
        }
        // All dark shots come before the light ones. A full run makes 12 × 2 = 24 captures here,
        // which is 72 seconds of settling at 3000 ms each.
        for (const bool dark : {true, false})
            for (const auto& entry : table) once(entry.name, entry.make, entry.size, dark);
    }
    // Restored before the result is reported. The guard's destructor then finds the work done, and
    // does it itself only when an exception skipped this line.
    restorer.restore();
    return out.finish(err, "rendered live shots to ");
}

} // namespace ovra
