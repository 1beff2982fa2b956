#pragma once
// The app's presence in the tray: one status item per metric the user switched on, redrawn
// from the app model on a monitor tick that changes what it shows (and not at all while no
// tray shows the items), rebuilt 150 ms after the last settings change, a
// drop-down panel on a plain click and a short menu (open, settings, quit) on a context click.
// Creating it starts the app model's monitor timer. GUI thread only.
#include "features/menubar/MenuBarGlyph.h"
#include "features/menubar/MenuBarStyle.h"
#include "platform/desktop/DisplayServer.h"
#include "platform/desktop/ScreenArea.h"
#include "platform/desktop/StatusItemHost.h"

#include <QColor>
#include <QHash>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QTimer>

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QMenu;

namespace ovra {

class AppModel;
class Defaults;
class MenuBarPopover;
struct SystemSnapshot;

struct MenuBarActions {
    std::function<void()> showMainWindow{}; // show, raise and activate the main window
    std::function<void()> quit{};
};

struct MenuBarOptions {
    // The desktop's colour scheme (true: dark); none when it states none.
    std::function<std::optional<bool>()> desktopPrefersDark{};
    std::function<std::chrono::steady_clock::time_point()> clock{}; // the popover's reopen guard
    std::function<QPoint()> pointer{};                              // the pointer's screen point (the popover)
    // The panel's colour seen on the screen around a click's point, or (no point) in the strip a
    // panel keeps free at the screen's edge; none when it cannot be seen. Asked at the start, on
    // every anchored click, and again at the last place every few seconds and whenever the
    // screen or the desktop's colour scheme changes. Empty: never measured.
    std::function<std::optional<QColor>(std::optional<QPoint>)> measurePanel{};
    // The keys held during a click (a Ctrl-click opens the menu); by default asked of the windowing system.
    std::function<Qt::KeyboardModifiers()> keyboardModifiers{};
    std::chrono::milliseconds showDelay{0}; // between a plain click and its panel
    // Where the pointer is when a click arrives, none where the windowing system does not tell a
    // client (Wayland, and Xwayland while the pointer is over the compositor's bar). Empty: the
    // toolkit's pointer position where it holds everywhere (X11), else none.
    std::function<std::optional<QPoint>()> knownPointer{};
    // Where the item's menu pops up for a click at a screen point; none where the app has no window
    // a menu of its own could stand on, and the click opens the panel instead (the tray's own
    // menu has the same lines). Empty: MenuBarController::menuPlace for this windowing system and
    // the app's focused window.
    std::function<std::optional<QPoint>(QPoint)> menuAt{};
};

class MenuBarController : public QObject {
    Q_OBJECT
public:
    struct ConfigRow {
        const char* id;
        const char* key;
        bool def;
    };
    // The items in creation order.
    static constexpr std::array<ConfigRow, 7> config{{
        {"network", "ovra.mb.network", true},
        {"disk", "ovra.mb.disk", false},
        {"temp", "ovra.mb.temp", false},
        {"gpu", "ovra.mb.gpu", false},
        {"memory", "ovra.mb.memory", true},
        {"cpu", "ovra.mb.cpu", true},
        {"combined", "ovra.mb.combined", false},
    }};
    static constexpr int debounceMs = 150;
    static constexpr int squareSmall = 22, squareLarge = 44;
    static constexpr int followMs = 2000; // between two looks at the panel
    // The rim of a glyph drawn for a panel of unknown colour, at each size.
    static constexpr int haloSmall = 1, haloLarge = 2;

    using Actions = MenuBarActions;
    using Options = MenuBarOptions;

    MenuBarController(AppModel& model, std::shared_ptr<Defaults> settings, StatusItemHost& host, Actions actions,
                      Options options = {}, QObject* parent = nullptr);
    ~MenuBarController() override;

    void rebuild();
    // Hands the host the items whose picture, tooltip or label changed since it last got them;
    // nothing while the host has no tray.
    void updateImages();
    // Runs a rebuild the debounce is waiting for now.
    void runPendingRebuild();
    bool rebuildPending() const { return debounce_.isActive(); }
    Qt::TimerType rebuildTimerType() const { return debounce_.timerType(); }
    int rebuildCount() const { return rebuilds_; }

    // What an item draws for a snapshot; none for an id outside the table.
    std::optional<GlyphRequest> request(const QString& id, const std::optional<SystemSnapshot>& snapshot) const;
    GlyphImage image(const QString& id, const std::optional<SystemSnapshot>& snapshot) const;
    std::vector<double> netNormHistory() const;
    MenuBarStyle style(const QString& id) const;
    static MenuBarStyle defaultStyle(const QString& id);
    bool colored(const QString& id) const;
    // The panel's colour scheme: the setting, else the measured panel colour, else the desktop's
    // preference, else the palette's lightness.
    bool panelIsDark() const;
    std::optional<QColor> measuredPanel() const { return measuredPanel_; }
    // Whether the plain glyphs are drawn with a rim of the opposite lightness: on "auto" while
    // the panel's colour could not be seen (readable on a panel of either lightness).
    bool glyphsHaloed() const;
    // Takes a new look at the panel (at `at`, or its strip) and redraws when what the glyphs
    // take from it changed; later looks go to the same place.
    void measurePanel(std::optional<QPoint> at);
    // The panel may look different (the desktop's scheme, the screen changed): a new look at it
    // where it was seen last, and the items redrawn as they should be now.
    void followPanel();
    // The colour that dominates panelSample(); none when the windowing system gives no picture
    // (Wayland) or there is no sample.
    static std::optional<QColor> screenPanelColour(std::optional<QPoint> at);
    // Where a panel's colour is read: a 32-pixel square around `at` on its screen, else the strip
    // of a bar the primary screen states, on any edge; none where it states none.
    static std::optional<QRect> panelSample(const std::vector<ScreenArea>& screens, std::optional<QPoint> at);

    // Where a menu of the app's own pops up for a click at `click`. A native Wayland client places
    // no window of its own: its menu is a popup of a window of the app's, at that window's corner
    // (`focused`, the window that has the keyboard focus; none: the menu has nowhere to stand).
    static constexpr int menuInset = 8;
    static std::optional<QPoint> menuPlace(DisplayServerKind kind, QPoint click, std::optional<QRect> focused);

    void handleClick(const QString& id, StatusClick kind, std::optional<QPoint> anchor);
    // The screen point a click with the host's point `reported` took place at (TrayAnchor).
    QPoint clickPoint(std::optional<QPoint> reported) const;
    // The context menu's lines, titles in the current language: the tray hosts' own menus and
    // contextMenu() are built from them.
    QList<StatusMenuEntry> menuEntries();
    // A new context menu (titles in the current language); the caller owns it.
    QMenu* contextMenu();
    void openMainWindow();
    void openSettings();
    void quit();

    MenuBarPopover& popover() { return *popover_; }
    // The panel a click on `id` opens.
    QWidget* panel(const QString& id);
    void showPopover(const QString& id, std::optional<QPoint> anchor);

private:
    // What an item was last handed: its picture as drawn, its tooltip title and its value.
    struct Shown {
        GlyphLayout layout;
        GlyphChip chip;
        bool dark = false;
        bool isTemplate = false;
        bool haloed = false;
        QRgb foreground = 0;
        QString title, value;
    };
    bool enabled(const ConfigRow& row) const;

    AppModel& model_;
    std::shared_ptr<Defaults> settings_;
    StatusItemHost& host_;
    Actions actions_;
    Options options_;
    QTimer debounce_;
    QTimer showTimer_; // a click's panel opens when it fires
    std::pair<QString, std::optional<QPoint>> pendingShow_;
    std::unique_ptr<MenuBarPopover> popover_;
    QPointer<QMenu> menu_;
    std::optional<QColor> measuredPanel_;
    std::optional<QPoint> lastAnchor_; // where the panel was seen last (none: its strip)
    QTimer follow_;
    QHash<QString, Shown> shown_; // by item id
    int rebuilds_ = 0;
};

} // namespace ovra
