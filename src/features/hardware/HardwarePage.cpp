/*
 * Builds the page's widgets once and refills them as its sources report changes. A change in the
 * view model runs a full rebuild: the hero card, the health cards, then the choice of cards in the
 * grid. An engine tick refreshes the memory and GPU cards, and a new storage measurement the
 * storage card. Showing the page starts the view model; hiding or destroying the page stops it.
 * The facts grid keeps a text print of what it last showed, so an update that changes no wording
 * leaves its widgets, and any text selected in them, alone.
 */
#include "features/hardware/HardwarePage.h"

#include "design/controls/OAdaptiveGrid.h"
#include "design/controls/OCheckbox.h"
#include "design/controls/ODivider.h"
#include "design/controls/OHeaderBar.h"
#include "design/controls/OIconTile.h"
#include "design/locale/Localization.h"
#include "design/tokens/OColor.h"
#include "design/tokens/OFont.h"
#include "features/hardware/HardwareCards.h"
#include "features/hardware/HardwareTexts.h"
#include "features/hardware/HardwareViewModel.h"
#include "features/hardware/HardwareWidgets.h"
#include "features/kit/PageScrollArea.h"
#include "features/kit/ShadowRoom.h"
#include "infrastructure/monitoring/LiveMonitor.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace ovra {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }
QString L(const char* key) { return QString::fromStdString(oLoc(key)); }

constexpr int copyConfirmationMs = 1400;

} // namespace

// `engine` may be null: the engine signal is then not connected, and the memory and GPU cards are
// built from an empty snapshot. The health cards are created here once and reused, which lets
// rebuild() compare grid cells by pointer.
HardwarePage::HardwarePage(std::shared_ptr<HardwareSources> sources, LiveMonitor* engine, std::shared_ptr<const void> keepAlive,
                           QWidget* parent)
    : QWidget(parent),
      vm_(std::make_shared<HardwareViewModel>(std::move(sources), engine)),
      engine_(engine),
      keepAlive_(std::move(keepAlive)) {
    setObjectName(QStringLiteral("HardwareView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    QFont liveFont = OFont::micro.font();
    liveFont.setWeight(QFont::Bold);
    liveFont.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    auto* live = hwRow({new OLiveDot(OColor::success, 7), new OLabel(QStringLiteral("LIVE"), liveFont, OColor::success)}, 8);
    column->addWidget(new OHeaderBar(L("硬件"), L("档案 · 健康 · 温度"), live));

    auto* content = new QWidget;
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(24, 24, 24, 28); // the last cards' shadows fall into the bottom margin
    stack->setSpacing(12);

    // The hero card: the machine's name above the facts grid.
    auto* heroBody = new QWidget;
    auto* heroColumn = new QVBoxLayout(heroBody);
    heroColumn->setContentsMargins(0, 0, 0, 0);
    heroColumn->setSpacing(16);
    heroRow_ = new QWidget;
    auto* heroRowLayout = new QHBoxLayout(heroRow_);
    heroRowLayout->setContentsMargins(0, 0, 0, 0);
    heroRowLayout->setSpacing(16);
    // The same symbol that hw::heroIcon returns for an unknown machine, so the tile is not swapped
    // until a profile names a known family.
    heroTile_ = new OIconTile("cpu", OColor::brandGradientColors(), {.size = 56, .flat = false});
    heroRowLayout->addWidget(heroTile_, 0, Qt::AlignVCenter);
    const auto title = oTitle();
    heroName_ = new OLabel(QStringLiteral("—"), title.resolved(), OColor::textPrimary, OLabel::Options{.plainWrap = true});
    heroName_->setWordWrap(true);
    heroSubtitle_ =
        new OLabel(QStringLiteral("—"), OFont::callout.font(), OColor::textSecondary, OLabel::Options{.plainWrap = true});
    heroSubtitle_->setWordWrap(true);
    heroSubtitle_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // No alignment: an aligned item gets its size hint, not the width its wrapped lines need.
    auto* heroTexts = hwColumn({heroName_, heroSubtitle_}, 3);
    heroTexts->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* heroTextsLayout = static_cast<QVBoxLayout*>(heroTexts->layout());
    heroTextsLayout->insertStretch(0, 1); // centred beside the tile while shorter than it
    heroTextsLayout->addStretch(1);
    heroRowLayout->addWidget(heroTexts, 1);
    // The tile's shadow falls into the card's padding above and beside it and into the spacing below.
    addWithShadowRoom(*heroColumn, heroRow_, kTileShadowRoom);
    heroColumn->addWidget(new ODivider);
    factGrid_ = new OAdaptiveGrid({.minimumWidth = 150, .columnSpacing = 16, .rowSpacing = 12});
    factGrid_->setObjectName(QStringLiteral("factGrid"));
    heroColumn->addWidget(factGrid_);
    heroBody->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* hero = new OCard({.padding = 16, .elevated = true}, heroBody);
    hero->setObjectName(QStringLiteral("heroCard"));
    // The bottom is 0 because the divider and the facts grid lie below the tile; only the other
    // three sides reach the card's padding.
    takeShadowRoomFromParent(*heroBody, {kTileShadowRoom.left(), kTileShadowRoom.top(), kTileShadowRoom.right(), 0});
    stack->addWidget(hero);

    batteryCard_ = new HardwareCard("battery.100.bolt", L("电池健康"), {OColor::success, OColor::accentTeal});
    memoryCard_ = new HardwareCard("memorychip", L("内存"), {OColor::accentTeal, OColor::auroraBlue});
    storageCard_ = new HardwareCard("internaldrive", L("存储健康"), {OColor::auroraBlue, OColor::accentTeal});
    thermalCard_ = new HardwareCard("thermometer.medium", L("散热"), {OColor::warning, OColor::accentPink});
    gpuCard_ = new HardwareCard("cpu.fill", QStringLiteral("GPU"), {OColor::auroraViolet, OColor::auroraOrchid});
    networkCard_ = new HardwareCard("network", L("网络"), {OColor::accentTeal, OColor::auroraBlue});
    displayCard_ = new HardwareCard("display", L("显示器"), {OColor::auroraBlue, OColor::auroraViolet});
    sensorsCard_ = new HardwareCard("sensor.tag.radiowaves.forward", L("传感器"), {OColor::warning, OColor::accentTeal});
    cardGrid_ = new OAdaptiveGrid({.minimumWidth = 320, .columnSpacing = 12, .rowSpacing = 12});
    cardGrid_->setObjectName(QStringLiteral("cardGrid"));
    for (auto* c : {batteryCard_, memoryCard_, storageCard_, thermalCard_, gpuCard_, networkCard_, displayCard_, sensorsCard_}) {
        // The grid owns each card from the start, even one that has no data and is not among its
        // cells. The explicit hide keeps Qt from showing such a card together with its parent.
        c->setParent(cardGrid_);
        c->hide();
    }
    // The cards' shadows fall around the grid, into the spacing and the page's margins.
    addWithShadowRoom(*stack, cardGrid_, {18, 8, 18, 28});
    // Takes up the spare height, so the cards stay at the top of a tall window.
    stack->addStretch(1);
    column->addWidget(new PageScrollArea(content), 1);

    connect(vm_.get(), &HardwareViewModel::changed, this, &HardwarePage::rebuild);
    // A tick that measured the home's volume anew touches the storage card alone.
    connect(vm_.get(), &HardwareViewModel::storageChanged, this, [this] { storageCard_->setRows(hwcards::storage(*vm_)); });
    // The engine's ticks bypass the full rebuild; the cards fed by its snapshot are the only ones
    // refreshed here.
    if (engine_) connect(engine_, &LiveMonitor::changed, this, &HardwarePage::rebuildEngineCards);
    // Fills the page before the model is first started, with dashes where there is no profile yet.
    rebuild();
}

// Covers a page destroyed without a hide event; after a hide this is a second stop() in a row. It
// must run in the destructor's body: members are destroyed in reverse order, so keepAlive_ lets go
// of the engine's owner before vm_ is released.
HardwarePage::~HardwarePage() { vm_->stop(); }

void HardwarePage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The model's lease keeps the engine ticking for the page's cards too.
    vm_->start();
}

// Qt can also send hide and show events when the window is minimised and restored, so the model
// may stop and start again without a change of page.
void HardwarePage::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    vm_->stop();
}

// Goes by the grid's cells, not by widget visibility, so the list is the same while the page
// itself is hidden.
std::vector<HardwareCard*> HardwarePage::shownCards() const {
    std::vector<HardwareCard*> out;
    for (auto* w : cardGrid_->cells())
        if (auto* c = qobject_cast<HardwareCard*>(w)) out.push_back(c);
    return out;
}

// Compares with the title as displayed, in the language the card was built in. Gives null for a
// card that exists but is not in the grid, such as the battery card on a machine without a
// battery.
HardwareCard* HardwarePage::card(const QString& title) const {
    for (auto* c : shownCards())
        if (c->title() == title) return c;
    return nullptr;
}

QWidget* HardwarePage::factGrid() const { return factGrid_; }
QString HardwarePage::heroName() const { return heroName_->text(); }
QString HardwarePage::heroSubtitle() const { return heroSubtitle_->text(); }
std::string HardwarePage::heroIcon() const { return heroTile_->systemImage(); }

// Fills the cards first and picks the grid's cells afterwards, so a card that enters the grid
// already has its rows. The conditions in the two halves must stay paired: a card listed without
// being filled would show old or no rows. Memory, storage, thermal and GPU are listed whatever the
// data.
void HardwarePage::rebuild() {
    ++pageBuilds_;
    rebuildHero();
    const auto& vm = *vm_;
    if (vm.battery()) batteryCard_->setRows(hwcards::battery(*vm.battery(), vm.powerHistory()));
    storageCard_->setRows(hwcards::storage(vm));
    thermalCard_->setRows(hwcards::thermal(vm));
    if (!vm.interfaces().empty()) networkCard_->setRows(hwcards::network(vm.interfaces(), vm.wifi()));
    if (!vm.displays().empty()) displayCard_->setRows(hwcards::displays(vm.displays()));
    if (!vm.temps().empty()) sensorsCard_->setRows(hwcards::sensors(vm.temps()));
    rebuildEngineCards();

    std::vector<QWidget*> cells;
    if (vm.battery()) cells.push_back(batteryCard_);
    cells.push_back(memoryCard_);
    cells.push_back(storageCard_);
    cells.push_back(thermalCard_);
    cells.push_back(gpuCard_);
    if (!vm.interfaces().empty()) cells.push_back(networkCard_);
    if (!vm.displays().empty()) cells.push_back(displayCard_);
    if (!vm.temps().empty()) cells.push_back(sensorsCard_);
    // The cards are long-lived, so equal pointers in equal order mean the same layout, and the
    // grid is laid out again only when a card comes or goes.
    if (cells != cardGrid_->cells()) cardGrid_->setCells(std::move(cells));
}

// engine_ is a QPointer and turns null if the engine is destroyed; the static empty optional then
// stands in for the snapshot.
void HardwarePage::rebuildEngineCards() {
    static const std::optional<SystemSnapshot> none;
    const auto& snapshot = engine_ ? engine_->snapshot() : none;
    memoryCard_->setRows(hwcards::memory(snapshot, *vm_));
    gpuCard_->setRows(hwcards::gpu(snapshot, *vm_));
}

// Runs on every full rebuild and on both edges of the copy confirmation, so the costly part,
// replacing the fact cells, sits behind the print check below.
void HardwarePage::rebuildHero() {
    const auto& profile = vm_->profile();
    heroName_->setText(profile ? q(profile->marketingName) : QStringLiteral("—"));
    heroSubtitle_->setText(profile ? q(profile->chip + " · " + profile->memoryDescription) : QStringLiteral("—"));
    const std::string icon = hw::heroIcon(profile ? profile->modelIdentifier : std::string());
    if (icon != heroTile_->systemImage()) {
        auto* tile = new OIconTile(icon, OColor::brandGradientColors(), {.size = 56, .flat = false});
        // The new tile takes the old one's place in the layout before the old one is deleted, and
        // heroTile_ is updated last because both steps still need the old pointer.
        heroRow_->layout()->replaceWidget(heroTile_, tile);
        tile->show();
        delete heroTile_;
        heroTile_ = tile;
    }

    const auto items = hw::specItems({.profile = profile,
                                      .details = vm_->details(),
                                      .freqP = vm_->freqP(),
                                      .freqE = vm_->freqE(),
                                      .bootDate = vm_->bootDate(),
                                      .now = WallClock::now()});
    // The print joins the id, label and value of each item. The "copied" prefix makes it differ
    // when the confirmation starts or ends, although the items are the same. Uptime is worded in
    // whole minutes at the finest, so a refresh a few seconds later usually yields the same print.
    QString print = copied_ ? QStringLiteral("copied|") : QString();
    for (const auto& item : items) print += q(item.id + "\x1f" + item.label + "\x1f" + item.value) + QLatin1Char('|');
    // The second test asks that the grid and the items are both empty or both filled.
    if (print == specPrint_ && !factGrid_->cells().empty() == !items.empty()) return;
    specPrint_ = print;

    std::vector<QWidget*> cells;
    for (const auto& item : items) {
        auto* caption = new OLabel(q(item.label), OFont::caption.font(), OColor::textTertiary);
        QWidget* value = nullptr;
        // An item with a copy value becomes a button; the others become selectable text.
        if (item.copyValue) {
            const QString serial = q(*item.copyValue);
            auto* text = new OLabel(copied_ ? L("已复制") : q(item.value), OFont::bodyEmphasis.font(),
                                    copied_ ? OColor::success : OColor::textPrimary);
            auto* button = new HwPlainButton({text, new SymbolView("doc.on.doc", 9, OColor::textTertiary)}, 4);
            button->setToolTip(L("点击复制序列号"));
            button->setAccessibleName(q(item.label));
            button->setObjectName(QStringLiteral("copySerial"));
            // The serial is captured by value because the items vector is gone by the time of a
            // click.
            connect(button, &QAbstractButton::clicked, this, [this, serial] { copySerial(serial); });
            value = button;
        } else {
            auto* text =
                new OLabel(q(item.value), OFont::bodyEmphasis.font(), OColor::textPrimary, OLabel::Options{.plainWrap = true});
            text->setWordWrap(true);
            text->setTextInteractionFlags(Qt::TextSelectableByMouse);
            // Room for two lines of text and 2 pixels more; a longer value is cut off there.
            text->setMaximumHeight(text->fontMetrics().lineSpacing() * 2 + 2);
            value = text;
        }
        auto* cell = hwColumn({caption, value}, 3);
        // A cell stretched to its row's height keeps its caption and value at the top.
        static_cast<QVBoxLayout*>(cell->layout())->addStretch(1);
        cell->setObjectName(q("fact." + item.id));
        cells.push_back(cell);
    }
    // Deletion has to be deferred: a click on the serial button leads through copySerial() to this
    // line while that button is still emitting its signal, and the serial being passed lives in
    // its connection. By the time the event loop deletes the old cells, the grid has its new ones.
    for (auto* old : factGrid_->cells()) old->deleteLater();
    factGrid_->setCells(std::move(cells));
    factGrid_->setVisible(!items.empty());
}

// Each click writes the clipboard, but only the first starts the timer. With clicks at 0 and 1000
// ms the confirmation ends at 1400 ms.
void HardwarePage::copySerial(const QString& serial) {
    QGuiApplication::clipboard()->setText(serial);
    // The confirmation ends 1.4 s after the first of several quick clicks.
    if (!copied_) {
        copied_ = true;
        // With the page as context object, Qt drops the timer's call if the page is destroyed
        // first.
        QTimer::singleShot(copyConfirmationMs, this, [this] {
            copied_ = false;
            rebuildHero();
        });
    }
    // On a repeated click the print normally matches and this changes nothing.
    rebuildHero();
}

} // namespace ovra
