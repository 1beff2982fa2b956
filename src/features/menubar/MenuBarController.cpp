#include "features/menubar/MenuBarController.h"

#include "design/locale/Localization.h"
#include "design/tokens/AppPalette.h"
#include "design/tokens/OColor.h"
#include "domain/ModuleID.h"
#include "features/menubar/MenuBarPopover.h"
#include "features/menubar/MenuBarView.h"
#include "features/menubar/MenuMetricPanel.h"
#include "features/menubar/PanelScheme.h"
#include "features/menubar/TrayAnchor.h"
#include "features/model/AppModel.h"
#include "features/model/SettingsKeys.h"
#include "infrastructure/monitoring/SystemSnapshot.h"
#include "platform/desktop/DisplayServer.h"
#include "platform/settings/Defaults.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QPalette>
#include <QPixmap>
#include <QScreen>
#include <QWindow>

#include <algorithm>

namespace ovra {

namespace {

QString q(const char* s) { return QString::fromUtf8(s); }
QString q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// The tooltip title of an item.
const char* itemTitle(const QString& id) {
    if (id == u"cpu") return "处理器";
    if (id == u"memory") return "内存";
    if (id == u"network") return "网络";
    if (id == u"temp") return "温度";
    if (id == u"disk") return "磁盘";
    if (id == u"gpu") return "GPU";
    return "系统状态";
}

// Selects the page a tray command names. A welcome overlay still due stands aside for this run,
// as it does for a page named at launch, or the window would come forward with the overlay over
// the page; it comes back at the next start until completed.
void selectPage(AppModel& model, const ModuleID& id) {
    if (model.showOnboarding()) model.setShowOnboarding(false);
    model.setSelection(id);
}

} // namespace

MenuBarController::MenuBarController(AppModel& model, std::shared_ptr<Defaults> settings, StatusItemHost& host, Actions actions,
                                     Options options, QObject* parent)
    : QObject(parent),
      model_(model),
      settings_(std::move(settings)),
      host_(host),
      actions_(std::move(actions)),
      options_(std::move(options)),
      popover_(std::make_unique<MenuBarPopover>(options_.clock, options_.pointer)) {
    debounce_.setSingleShot(true);
    debounce_.setInterval(debounceMs);
    debounce_.setTimerType(Qt::PreciseTimer); // a coarse timer may fire up to 5 % early
    connect(&debounce_, &QTimer::timeout, this, &MenuBarController::rebuild);
    showTimer_.setSingleShot(true);
    connect(&showTimer_, &QTimer::timeout, this, [this] {
        if (!popover_->isVisible()) showPopover(pendingShow_.first, pendingShow_.second);
    });
    model_.startMetricsTimer();
    if (options_.measurePanel) {
        measuredPanel_ = options_.measurePanel(std::nullopt);
        // A theme switch turns a panel light or dark while the app runs, and a panel that starts
        // later takes its strip of the screen only then.
        follow_.setInterval(followMs);
        connect(&follow_, &QTimer::timeout, this, [this] {
            // Nothing to follow while no tray shows the items or the user chose the colour.
            const QString raw = settings_ ? settings_->stringValue(q(SettingsKeys::mbPanelScheme.name)) : QString();
            if (host_.hasTray() && PanelSchemes::fromRaw(raw) == PanelScheme::automatic) measurePanel(lastAnchor_);
        });
        follow_.start();
        if (auto* screen = QGuiApplication::primaryScreen())
            connect(screen, &QScreen::availableGeometryChanged, this, &MenuBarController::followPanel);
    }
    rebuild();
    connect(&model_, &AppModel::metricsChanged, this, &MenuBarController::updateImages);
    // Any key, whatever subsystem wrote it: one rebuild after the burst.
    if (settings_) connect(settings_.get(), &Defaults::changed, this, [this] { debounce_.start(); });
    connect(&host_, &StatusItemHost::clicked, this, &MenuBarController::handleClick);
    // The tray's menu of an item opens over the panel: the panel goes, as a popup does when
    // another menu opens, and the menu's entries take their clicks.
    connect(&host_, &StatusItemHost::menuOpened, this, [this] { popover_->closePanel(); });
    // A tray that comes (or comes back) shows the items as they are now; one that goes keeps nothing.
    connect(&host_, &StatusItemHost::trayChanged, this, [this] {
        shown_.clear();
        updateImages();
    });
    host_.setMenu([this] { return menuEntries(); });
}

MenuBarController::~MenuBarController() { host_.setMenu({}); }

bool MenuBarController::enabled(const ConfigRow& row) const {
    if (settings_ && settings_->contains(q(row.key))) return settings_->boolValue(q(row.key), row.def);
    return row.def;
}

void MenuBarController::rebuild() {
    ++rebuilds_;
    QStringList wanted;
    for (const auto& row : config)
        if (enabled(row)) wanted << q(row.id);
    for (const auto& id : host_.items())
        if (!wanted.contains(id)) {
            host_.remove(id);
            shown_.remove(id);
        }
    const QStringList present = host_.items();
    for (const auto& id : wanted)
        if (!present.contains(id)) host_.add(id);
    updateImages();
}

void MenuBarController::runPendingRebuild() {
    if (!debounce_.isActive()) return;
    debounce_.stop();
    rebuild();
}

void MenuBarController::updateImages() {
    if (!host_.hasTray()) return;
    const auto& snapshot = model_.liveSnapshot();
    const bool dark = panelIsDark();
    const bool haloed = glyphsHaloed();
    const QColor foreground = PanelSchemes::foreground(dark);
    const QColor rim = PanelSchemes::foreground(!dark);
    const auto draw = [&](const GlyphRequest& r, int side, int halo) {
        const GlyphImage tinted = MenuBarGlyph::square(r, side).tinted(foreground);
        return haloed ? tinted.haloed(rim, halo).image : tinted.image;
    };
    for (const auto& id : host_.items()) {
        auto r = request(id, snapshot);
        if (!r) continue;
        r->dark = dark;
        Shown now{.layout = MenuBarGlyph::squareView(*r),
                  .chip = MenuBarGlyph::chipFor(*r),
                  .dark = dark,
                  .isTemplate = !r->colored,
                  .haloed = haloed,
                  .foreground = foreground.rgba(),
                  .title = QStringLiteral("Ovra · ") + oLoc(q(itemTitle(id))),
                  .value = MenuBarGlyph::valueText(*r)};
        const auto before = shown_.constFind(id);
        const bool known = before != shown_.constEnd();
        if (!known || before->layout != now.layout || before->chip != now.chip || before->dark != now.dark ||
            before->isTemplate != now.isTemplate || before->haloed != now.haloed || before->foreground != now.foreground)
            host_.setImage(id, {draw(*r, squareSmall, haloSmall), draw(*r, squareLarge, haloLarge)});
        if (!known || before->title != now.title || before->value != now.value) host_.setToolTip(id, now.title, now.value);
        if (!known || before->value != now.value) host_.setLabel(id, now.value);
        shown_.insert(id, std::move(now));
    }
}

std::vector<double> MenuBarController::netNormHistory() const {
    // The glyph's graph: a scale of at least one byte a second.
    return scaledRates(model_.netDownHistory(), model_.netUpHistory(), 1);
}

MenuBarStyle MenuBarController::defaultStyle(const QString& id) {
    if (id == u"cpu" || id == u"memory" || id == u"gpu") return MenuBarStyle::rich;
    if (id == u"network") return MenuBarStyle::graph;
    return MenuBarStyle::iconValue;
}

MenuBarStyle MenuBarController::style(const QString& id) const {
    const QString key = QStringLiteral("ovra.mb.") + id + QStringLiteral(".style");
    if (settings_ && settings_->contains(key))
        if (const auto s = MenuBarStyleInfo::fromRaw(settings_->stringValue(key).toStdString())) return *s;
    return defaultStyle(id);
}

bool MenuBarController::colored(const QString& id) const {
    const QString key = QStringLiteral("ovra.mb.") + id + QStringLiteral(".colored");
    if (settings_ && settings_->contains(key)) return settings_->boolValue(key);
    const QString global = q(SettingsKeys::mbColored.name);
    if (settings_ && settings_->contains(global)) return settings_->boolValue(global);
    return false;
}

bool MenuBarController::panelIsDark() const {
    const QString raw = settings_ ? settings_->stringValue(q(SettingsKeys::mbPanelScheme.name)) : QString();
    return PanelSchemes::panelIsDark({
        .setting = PanelSchemes::fromRaw(raw),
        .measuredPanel = measuredPanel_,
        .desktopPrefersDark = options_.desktopPrefersDark ? options_.desktopPrefersDark() : std::nullopt,
        // The desktop's palette: the application's own follows the app's appearance instead.
        .paletteIsDark = AppPalette::desktop().color(QPalette::Window).lightness() < 128,
    });
}

bool MenuBarController::glyphsHaloed() const {
    const QString raw = settings_ ? settings_->stringValue(q(SettingsKeys::mbPanelScheme.name)) : QString();
    return PanelSchemes::fromRaw(raw) == PanelScheme::automatic && !(measuredPanel_ && measuredPanel_->isValid());
}

void MenuBarController::measurePanel(std::optional<QPoint> at) {
    if (!options_.measurePanel) return;
    if (at) lastAnchor_ = at;
    const auto seen = options_.measurePanel(at);
    if (!seen) return;
    const bool dark = panelIsDark(), haloed = glyphsHaloed();
    measuredPanel_ = seen;
    if (panelIsDark() != dark || glyphsHaloed() != haloed) updateImages();
}

void MenuBarController::followPanel() {
    measurePanel(lastAnchor_);
    updateImages();
}

std::optional<QRect> MenuBarController::panelSample(const std::vector<ScreenArea>& screens, std::optional<QPoint> at) {
    const int index = at ? ScreenAreas::at(screens, *at) : (screens.empty() ? -1 : 0);
    if (index < 0) return std::nullopt;
    const ScreenArea& s = screens[static_cast<std::size_t>(index)];
    QRect area;
    if (at) {
        area = QRect(*at - QPoint(16, 16), QSize(32, 32));
    } else {
        // Only a bar the screen states: one taken for it could be the desktop's picture.
        const QRect free = s.available.intersected(s.geometry);
        if (!free.isValid() || free == s.geometry) return std::nullopt;
        area = TrayAnchor::bars(screens, 0).front();
    }
    area = area.intersected(s.geometry);
    if (area.isEmpty()) return std::nullopt;
    return area;
}

std::optional<QColor> MenuBarController::screenPanelColour(std::optional<QPoint> at) {
    // An X server of a Wayland compositor gives a black picture where its bar is.
    if (!DisplayServer::screenGrabShowsDesktop()) return std::nullopt;
    const auto area = panelSample(ScreenAreas::current(), at);
    if (!area) return std::nullopt;
    QScreen* screen = QGuiApplication::screenAt(area->center());
    if (!screen) return std::nullopt;
    const QRect whole = screen->geometry();
    // grabWindow takes coordinates relative to the screen.
    const QPixmap shot = screen->grabWindow(0, area->x() - whole.x(), area->y() - whole.y(), area->width(), area->height());
    return PanelSchemes::dominantColour(shot.toImage());
}

std::optional<GlyphRequest> MenuBarController::request(const QString& id, const std::optional<SystemSnapshot>& s) const {
    GlyphRequest r{.style = style(id), .colored = colored(id), .border = true};
    if (id == u"cpu") {
        r.metric = GlyphMetric::cpu;
        r.fraction = s ? s->cpuUsage : 0;
        r.history = model_.cpuHistory();
    } else if (id == u"memory") {
        r.metric = GlyphMetric::memory;
        r.fraction = s ? s->memoryUsedFraction() : 0;
        r.history = model_.memHistory();
    } else if (id == u"network") {
        r.metric = GlyphMetric::network;
        r.down = s ? s->netDownBytesPerSec : 0;
        r.up = s ? s->netUpBytesPerSec : 0;
        r.history = netNormHistory();
    } else if (id == u"temp") {
        r.metric = GlyphMetric::temperature;
        r.celsius = s ? s->cpuTemp : std::nullopt;
    } else if (id == u"disk") {
        r.metric = GlyphMetric::disk;
        r.fraction = s ? s->disk.usedFraction() : 0;
        r.percent = s ? s->disk.usedPercent() : 0;
    } else if (id == u"gpu") {
        r.metric = GlyphMetric::gpu;
        r.available = s && s->gpuUsage;
        r.fraction = r.available ? *s->gpuUsage : 0;
        if (r.available) r.history = model_.gpuHistory();
    } else if (id == u"combined") {
        r.metric = GlyphMetric::combined;
    } else {
        return std::nullopt;
    }
    return r;
}

GlyphImage MenuBarController::image(const QString& id, const std::optional<SystemSnapshot>& snapshot) const {
    const auto r = request(id, snapshot);
    return r ? MenuBarGlyph::make(*r) : GlyphImage{};
}

QPoint MenuBarController::clickPoint(std::optional<QPoint> reported) const {
    std::optional<QPoint> pointer;
    if (options_.knownPointer)
        pointer = options_.knownPointer();
    else if (DisplayServer::pointerKnownEverywhere())
        pointer = QCursor::pos();
    // A desktop that scales its screens tells X clients its scale as their fonts' resolution.
    const QScreen* primary = QGuiApplication::primaryScreen();
    const qreal scale = primary ? primary->logicalDotsPerInch() * primary->devicePixelRatio() / 96.0 : 0;
    return TrayAnchor::of({reported, pointer, ScreenAreas::current(), scale}).at;
}

std::optional<QPoint> MenuBarController::menuPlace(DisplayServerKind kind, QPoint click, std::optional<QRect> focused) {
    if (kind != DisplayServerKind::wayland) return click;
    if (!focused) return std::nullopt;
    return focused->topLeft() + QPoint(menuInset, menuInset);
}

void MenuBarController::handleClick(const QString& id, StatusClick kind, std::optional<QPoint> reported) {
    if (id.isEmpty()) return;
    const std::optional<QPoint> anchor = clickPoint(reported);
    measurePanel(anchor);
    const auto held = options_.keyboardModifiers ? options_.keyboardModifiers() : QGuiApplication::queryKeyboardModifiers();
    const auto menuAt = [&]() -> std::optional<QPoint> {
        if (options_.menuAt) return options_.menuAt(*anchor);
        const QWindow* focused = QGuiApplication::focusWindow();
        return menuPlace(DisplayServer::current(), *anchor, focused ? std::optional(focused->geometry()) : std::nullopt);
    };
    if (kind == StatusClick::context || held.testFlag(Qt::ControlModifier))
        if (const auto at = menuAt()) {
            // A new menu each time, so its titles follow the current language; the panel stays.
            if (menu_) menu_->deleteLater();
            menu_ = contextMenu();
            menu_->setAttribute(Qt::WA_DeleteOnClose);
            menu_->popup(*at);
            return;
        }
    if (popover_->isVisible() && popover_->shownId() == id) {
        popover_->closeByItsItem();
        return;
    }
    popover_->closePanel();
    // The press on this item outside the open panel closed it a moment ago (that was the toggle),
    // or this is the tray's repeat of the click that closed it.
    if (popover_->closedJustNowFor(id)) return;
    if (options_.showDelay.count() <= 0) {
        showPopover(id, anchor);
        return;
    }
    // Trays report the click while the pointer may still be held by them; a popup opened then
    // cannot take the pointer and closes at once, so it opens a moment later: the panel of the
    // item clicked last.
    pendingShow_ = {id, anchor};
    showTimer_.start(options_.showDelay);
}

void MenuBarController::showPopover(const QString& id, std::optional<QPoint> anchor) {
    popover_->showPanel(id, panel(id), anchor);
}

QWidget* MenuBarController::panel(const QString& id) {
    PanelActions actions{
        .openMonitor =
            [this] {
                selectPage(model_, ModuleID::monitor);
                openMainWindow();
            },
        .quit = [this] { quit(); },
    };
    if (const auto metric = menuMetricForItem(id.toStdString())) return new MenuMetricPanel(model_, *metric, std::move(actions));
    return new MenuBarView(model_, std::move(actions));
}

QList<StatusMenuEntry> MenuBarController::menuEntries() {
    const QPointer<MenuBarController> self(this);
    const auto run = [self](void (MenuBarController::*action)()) {
        return [self, action] {
            if (self) (self->*action)();
        };
    };
    return {
        {.title = oLoc(QStringLiteral("打开 Ovra")), .trigger = run(&MenuBarController::openMainWindow)},
        {.title = oLoc(QStringLiteral("设置…")),
         .trigger = run(&MenuBarController::openSettings),
         .shortcut = QStringLiteral("Ctrl+,")},
        {.separator = true},
        {.title = oLoc(QStringLiteral("退出 Ovra")),
         .trigger = run(&MenuBarController::quit),
         .shortcut = QStringLiteral("Ctrl+Q")},
    };
}

QMenu* MenuBarController::contextMenu() {
    auto* menu = new QMenu();
    for (const auto& entry : menuEntries()) {
        if (entry.separator) {
            menu->addSeparator();
            continue;
        }
        auto* action = menu->addAction(entry.title, this, entry.trigger);
        if (!entry.shortcut.isEmpty()) action->setShortcut(QKeySequence(entry.shortcut));
    }
    return menu;
}

void MenuBarController::openMainWindow() {
    popover_->closePanel();
    if (actions_.showMainWindow) actions_.showMainWindow();
}

void MenuBarController::openSettings() {
    selectPage(model_, ModuleID::settings);
    openMainWindow();
}

void MenuBarController::quit() {
    if (actions_.quit) actions_.quit();
}

} // namespace ovra
