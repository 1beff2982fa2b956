// The menu-bar card and the theme picker of the settings page.
#include "design/controls/OAdaptiveGrid.h"
#include "design/controls/OCard.h"
#include "design/controls/ODivider.h"
#include "design/controls/OIconTile.h"
#include "design/controls/OLabel.h"
#include "design/controls/OSwitch.h"
#include "design/locale/Localization.h"
#include "design/motion/OTransaction.h"
#include "design/symbols/OSymbol.h"
#include "design/tokens/AppAppearance.h"
#include "design/tokens/OColor.h"
#include "design/tokens/OFont.h"
#include "design/tokens/OTheme.h"
#include "features/model/AppModel.h"
#include "features/model/SettingsKeys.h"
#include "features/settings/SettingsPage.h"
#include "features/settings/SettingsWidgets.h"
#include "features/settings/ThemeSwatch.h"
#include "platform/settings/Defaults.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QPainter>
#include <QTimer>

#include <array>

namespace ovra {

namespace {

using settingsText::L;
// The length is passed along because a string_view need not end in a null character. Keys go
// through Latin-1, while text() below decodes setting values as UTF-8.
QString keyName(std::string_view k) { return QString::fromLatin1(k.data(), static_cast<int>(k.size())); }
QString text(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }

// One line of the menu-bar card. An empty `style` means the metric has a switch but no display
// tiles. The `const char*` members point at string literals, so a copied row stays usable after
// the table it came from is gone.
struct MetricRow {
    const char* label;
    const char* symbol;
    ODynColor tint;
    SettingsKeys::Key<bool> shown;
    std::optional<SettingsKeys::Key<std::string_view>> style;
    std::vector<const char*> tiles;
};

// Builds the table afresh on each call and returns it by value. In the range-for of
// buildMenuBarCard the vector lives only as long as the loop, so a handler that outlives the loop
// has to copy what it needs from a row.
std::vector<MetricRow> metricRows() {
    using namespace SettingsKeys;
    // These ids are more than names for the tiles: a click stores the id itself as the style
    // setting, and the selected tile is found by comparing against it. Renaming one would leave
    // values already stored without a matching tile.
    const std::vector<const char*> five{"iconValue", "valueOnly", "graph", "rich", "ring"};
    const std::vector<const char*> four{"iconValue", "valueOnly", "graph", "rich"};
    // The order here is the order on the card. Network and temperature take the list without
    // "ring". The last row has no style key and an empty tile list, so it ends up as a header with
    // a switch alone.
    return {
        {"处理器 CPU", "cpu", OColor::metricCPU().front(), mbCPU, cpuStyle, five},
        {"内存", "memorychip", OColor::metricMemory().front(), mbMemory, memStyle, five},
        {"网络速度", "antenna.radiowaves.left.and.right", OColor::metricNetwork().front(), mbNetwork, netStyle, four},
        {"处理器温度", "thermometer.medium", OColor::warning, mbTemp, tempStyle, four},
        {"GPU 占用", "cpu.fill", OColor::metricGPU().front(), mbGPU, gpuStyle, five},
        {"磁盘占用", "internaldrive", OColor::metricDisk().front(), mbDisk, diskStyle, five},
        {"合并总览面板", "gauge.with.dots.needle.50percent", OColor::textSecondary, mbCombined, std::nullopt, {}},
    };
}

// A small symbol painted in a fixed colour token.
class SymbolGlyph : public QWidget {
public:
    // The fixed size frames the 12 by 12 drawing of paintEvent: 3 + 12 + 3 gives the width of 18,
    // and 2 + 12 + 2 the height of 16. Change both together.
    SymbolGlyph(std::string name, ODynColor color) : name_(std::move(name)), color_(color) { setFixedSize(18, 16); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The token is resolved at each paint rather than once in the constructor, so a repaint
        // after a switch between light and dark picks up the matching colour.
        OSymbol::draw(p, QRectF(3, 2, 12, 12), name_, color_.resolve(OAppearance::isDark(this)));
    }

private:
    std::string name_;
    ODynColor color_;
};

// Puts the label at the left and the switch at the right edge, with the stretch between them
// taking the spare width. The cast is unchecked: it relies on stackWidget installing a QBoxLayout,
// as the other casts in this function's callers do.
QWidget* switchLine(const QString& label, OSwitch* sw) {
    auto* row = stackWidget(Qt::Horizontal, 8);
    auto* box = static_cast<QBoxLayout*>(row->layout());
    box->addWidget(new OLabel(label, OFont::bodyEmphasis.font(), OColor::textPrimary));
    box->addStretch(1);
    box->addWidget(sw);
    return row;
}

} // namespace

// Each control here works in a loop with the settings store: a user action writes a key, and the
// Defaults::changed signal makes the control read its key again. A change made elsewhere therefore
// reaches the card by the same path as a click on it. The interval picker differs in its writing
// half, which goes through the model when there is one.
QWidget* SettingsPage::buildMenuBarCard() {
    auto* body = stackWidget(Qt::Vertical, 8);
    auto* column = static_cast<QBoxLayout*>(body->layout());
    addRowContent(*body, rowContent("menubar.rectangle", OColor::metricCPU(), L("托盘状态项"),
                                    L("选择常驻托盘显示哪些实时监控（可多选）"), nullptr));
    column->addWidget(new ODivider({.padding = 2, .color = OColor::border}));
    auto* explain =
        new OLabel(L("每项都能单独切换显示方式——直接点选下方图形（图标+数值 / 仅数值 / 迷你折线 / 可视化），挑一个最顺眼的。"),
                   OFont::caption.font(), OColor::textSecondary);
    explain->setWordWrap(true);
    column->addWidget(explain);

    // The lambdas below copy this local pointer, so they reach the store without going through the
    // page's member.
    const auto defaults = defaults_;
    for (const MetricRow& row : metricRows()) {
        auto* block = stackWidget(Qt::Vertical, 8);
        block->setObjectName(QStringLiteral("mbRow-") + keyName(row.shown.name));
        block->layout()->setContentsMargins(0, 1, 0, 1);
        auto* header = stackWidget(Qt::Horizontal, 8);
        auto* hbox = static_cast<QBoxLayout*>(header->layout());
        hbox->addWidget(new SymbolGlyph(row.symbol, row.tint));
        hbox->addWidget(new OLabel(L(row.label), OFont::bodyEmphasis.font(), OColor::textPrimary));
        hbox->addStretch(1);
        auto* sw = new OSwitch;
        sw->setObjectName(QStringLiteral("switch-") + keyName(row.shown.name));
        sw->setAccessibleName(L(row.label));
        hbox->addWidget(sw);
        block->layout()->addWidget(header);

        // Stays null for a row without a style key; sync tests it before showing or hiding the
        // strip.
        QWidget* tiles = nullptr;
        std::vector<SettingsStyleTile*> tileList;
        if (row.style) {
            tiles = stackWidget(Qt::Horizontal, 6);
            tiles->layout()->setContentsMargins(22, 0, 0, 0);
            for (const char* style : row.tiles) {
                auto* tile = new SettingsStyleTile(style, row.symbol, row.tint);
                tile->setObjectName(QStringLiteral("tile-") + keyName(row.style->name) + QLatin1Char('-') +
                                    QString::fromLatin1(style));
                tiles->layout()->addWidget(tile);
                tileList.push_back(tile);
                // `key` and `style` are captured by value because `row` refers into the temporary
                // table. The click only stores the chosen id; the tiles change their selection
                // when Defaults::changed runs sync.
                connect(tile, &QAbstractButton::clicked, this, [defaults, key = row.style->name, style] {
                    OTransaction::withAnimation(OMotion::snappy,
                                                [&] { defaults->setValue(keyName(key), QString::fromLatin1(style)); });
                });
            }
            block->layout()->addWidget(tiles);
        }
        // Brings the whole row in line with the store, taking the fallback where a key is unset.
        // The row is copied, since the table ends with the loop. The tile strip is hidden while
        // the metric is off, but its selection is still kept current. The widget pointers belong
        // to `block`, which is also the context of the connection below, so that connection ends
        // along with them.
        const auto sync = [defaults, row, sw, tiles, tileList] {
            const bool shown = defaults->boolValue(keyName(row.shown.name), row.shown.fallback);
            sw->setChecked(shown);
            if (tiles) tiles->setVisible(shown);
            if (row.style) {
                const QString current = defaults->stringValue(keyName(row.style->name), text(row.style->fallback));
                // With "graph" stored, the tile whose style() is "graph" is selected and its
                // siblings are deselected. A stored value that names none of the row's tiles
                // leaves them all deselected.
                for (auto* t : tileList) t->setSelected(QString::fromStdString(t->style()) == current);
            }
        };
        sync();
        // `clicked` comes from a press, not from setChecked(), so the setChecked() in sync does
        // not write the value back to the store.
        connect(sw, &QAbstractButton::clicked, this,
                [defaults, key = row.shown.name](bool on) { defaults->setValue(keyName(key), on); });
        // The changed key is ignored on purpose here: a row depends on two keys, the switch and
        // the style, and sync reads both. One change to any setting makes every row read its
        // values again.
        connect(defaults.get(), &Defaults::changed, block, [sync](const QString&) { sync(); });
        column->addWidget(block);
    }
    column->addWidget(new ODivider({.padding = 2, .color = OColor::border}));

    // Colour.
    auto* colour = new OSwitch;
    colour->setObjectName(QStringLiteral("switch-ovra.mb.colored"));
    const QString colouredKey = keyName(SettingsKeys::mbColored.name);
    colour->setChecked(defaults->boolValue(colouredKey, SettingsKeys::mbColored.fallback));
    connect(colour, &QAbstractButton::clicked, this, [defaults, colouredKey](bool on) { defaults->setValue(colouredKey, on); });
    // Unlike the metric rows, this switch depends on a single key, so changes to other settings
    // are filtered out.
    connect(defaults.get(), &Defaults::changed, colour, [defaults, colour, colouredKey](const QString& key) {
        if (key == colouredKey) colour->setChecked(defaults->boolValue(colouredKey, SettingsKeys::mbColored.fallback));
    });
    auto* colourBlock = stackWidget(Qt::Vertical, 3);
    colourBlock->layout()->addWidget(switchLine(L("彩色图标"), colour));
    auto* note = new OLabel(L("关：随托盘深浅自动黑白（推荐，克制）；开：每指标按代表色着色"), OFont::caption.font(),
                            OColor::textTertiary);
    note->setWordWrap(true);
    colourBlock->layout()->addWidget(note);
    column->addWidget(colourBlock);

    // The panel's colour, which plain icons are drawn against.
    auto* panel = new SettingsPicker;
    // The item data, not the translated text, is what gets stored and looked up, so the setting
    // does not depend on the interface language.
    panel->setObjectName(QStringLiteral("panelSchemePicker"));
    panel->setFixedWidth(150);
    panel->addItem(L("自动"), QStringLiteral("auto"));
    panel->addItem(L("浅色"), QStringLiteral("light"));
    panel->addItem(L("深色"), QStringLiteral("dark"));
    const QString panelKey = keyName(SettingsKeys::mbPanelScheme.name);
    // Selects the item whose data equals the stored value. "dark" gives index 2; a value that is
    // not in the list gives -1 from findData, which is turned into 0, the automatic entry.
    const auto syncPanel = [defaults, panel, panelKey] {
        const QString v = defaults->stringValue(panelKey, text(SettingsKeys::mbPanelScheme.fallback));
        const int index = panel->findData(v);
        // Silences the picker's index signals while code moves the selection. The handler that
        // writes the setting listens to `activated`, which Qt sends for a choice by the user.
        const QSignalBlocker block(panel);
        panel->setCurrentIndex(index < 0 ? 0 : index);
    };
    syncPanel();
    connect(defaults.get(), &Defaults::changed, panel, [syncPanel, panelKey](const QString& key) {
        if (key == panelKey) syncPanel();
    });
    connect(panel, &QComboBox::activated, this,
            [defaults, panel, panelKey](int index) { defaults->setValue(panelKey, panel->itemData(index).toString()); });
    auto* panelBlock = stackWidget(Qt::Vertical, 3);
    auto* panelLine = stackWidget(Qt::Horizontal, 8);
    auto* pbox = static_cast<QBoxLayout*>(panelLine->layout());
    pbox->addWidget(new OLabel(L("托盘底色"), OFont::bodyEmphasis.font(), OColor::textPrimary));
    pbox->addStretch(1);
    pbox->addWidget(panel);
    panelBlock->layout()->addWidget(panelLine);
    auto* panelNote =
        new OLabel(L("自动：按托盘的实际底色选黑白图标；图标看不清时手动指定"), OFont::caption.font(), OColor::textTertiary);
    panelNote->setWordWrap(true);
    panelBlock->layout()->addWidget(panelNote);
    column->addWidget(panelBlock);

    // Interval.
    auto* interval = new SettingsPicker;
    interval->setObjectName(QStringLiteral("intervalPicker"));
    interval->setFixedWidth(150);
    // The data of each item is the interval in seconds as a double; syncInterval and the
    // activation handler both read it in that form.
    interval->addItem(L("快速（1 秒）"), 1.0);
    interval->addItem(L("标准（2 秒）"), 2.0);
    interval->addItem(L("省电（3 秒）"), 3.0);
    const QString intervalKey = keyName(SettingsKeys::mbInterval.name);
    // The comparison can be exact because 1.0, 2.0 and 3.0 have exact double forms. A stored 2.5
    // matches none of them, so the index stays -1 and the picker has no current item, where the
    // panel picker above would fall back to its first.
    const auto syncInterval = [defaults, interval, intervalKey] {
        const double v = defaults->doubleValue(intervalKey, SettingsKeys::mbInterval.fallback);
        int index = -1;
        for (int i = 0; i < interval->count(); ++i)
            if (interval->itemData(i).toDouble() == v) index = i;
        const QSignalBlocker block(interval);
        interval->setCurrentIndex(index);
    };
    syncInterval();
    connect(defaults.get(), &Defaults::changed, interval, [syncInterval, intervalKey](const QString& key) {
        if (key == intervalKey) syncInterval();
    });
    AppModel* app = context_.app;
    connect(interval, &QComboBox::activated, this, [app, defaults, interval, intervalKey](int index) {
        const double seconds = interval->itemData(index).toDouble();
        // With a model, the new interval is handed to it; without one, the card writes the setting
        // directly, so the choice is still stored.
        if (app)
            app->applyRefreshInterval(seconds);
        else
            defaults->setValue(intervalKey, seconds);
    });
    auto* intervalLine = stackWidget(Qt::Horizontal, 8);
    auto* ibox = static_cast<QBoxLayout*>(intervalLine->layout());
    ibox->addWidget(new OLabel(L("更新频率"), OFont::bodyEmphasis.font(), OColor::textPrimary));
    ibox->addStretch(1);
    ibox->addWidget(interval);
    column->addWidget(intervalLine);

    auto* card = new OCard({.padding = 16, .elevated = true}, body);
    roomForRowTile(*card);
    card->setObjectName(QStringLiteral("menuBarCard"));
    return card;
}

// The card itself is created once and stays in the page; its content is built anew whenever the
// model reports another theme. Without a model the swatches still appear, but nothing is connected
// to rebuild them.
QWidget* SettingsPage::buildThemeCard() {
    auto* card = new OCard({.padding = 16, .elevated = true});
    card->setObjectName(QStringLiteral("themePicker"));
    AppModel* app = context_.app;
    // Captures by value because it runs again long after this function has returned. `this` is not
    // captured; the card and the model are all it uses.
    const auto build = [card, app] {
        auto* body = stackWidget(Qt::Vertical, 12);
        addRowContent(*body, rowContent("paintpalette.fill", OColor::brandGradientColors(), L("主题"),
                                        L("换一套配色，全局即时生效"), nullptr));
        // The swatches wrap onto a second row where the card is too narrow for all of them.
        // Each swatch's cell leaves room around its tile for the hover growth and shadow.
        auto* strip = new OAdaptiveGrid({.columnSpacing = 0, .rowSpacing = 0, .tile = ThemeSwatch::cell});
        strip->setContentsMargins(2, 2, 2, 2);
        strip->setObjectName(QStringLiteral("themeSwatches"));
        // Without a model the fallback theme is the one marked as selected, and a click on a
        // swatch returns early.
        const std::string current = app ? app->themeID() : std::string(SettingsKeys::themeID.fallback);
        for (const OTheme& theme : OTheme::all()) {
            auto* swatch = new ThemeSwatch(theme, theme.id == current);
            // The theme's id is copied, since `theme` is only a loop reference. Clicking the theme
            // already in use does nothing, so no rebuild follows.
            QObject::connect(swatch, &QAbstractButton::clicked, swatch, [app, strip, id = theme.id] {
                if (!app || app->themeID() == id) return;
                // This has to come before setThemeID(): it needs the outgoing theme's id, which
                // the model gives only until the switch.
                ThemeSwatch::notePick(app->themeID(), id);
                // The marks move on the swatches now on screen, before the model changes. The
                // model's signal then leads to a new set of swatches, built with the new theme
                // already selected.
                OTransaction::withAnimation(ThemeSwatch::selectSpring, [&] {
                    for (auto* s : strip->findChildren<ThemeSwatch*>()) s->setSelected(s->themeID() == id);
                });
                app->setThemeID(id);
            });
            strip->addCell(swatch);
        }
        body->layout()->addWidget(strip);
        card->setContent(body);
        // Applied after every setContent(), because each rebuild gives the card a new body.
        roomForRowTile(*card);
    };
    build();
    // The rebuild waits for the next turn of the event loop. The signal can arise inside a
    // swatch's own click handler, and replacing the content there would take away the swatch whose
    // handler is still running.
    if (app) connect(app, &AppModel::themeIDChanged, card, [build] { QTimer::singleShot(0, build); });
    return card;
}

} // namespace ovra
