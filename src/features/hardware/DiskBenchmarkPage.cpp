/*
 * Shows a disk speed test as two gauges, a status pill, a run or cancel button and a list of
 * stored results, either as a full page or as a sheet of fixed size. The constructor builds the
 * frame with empty slots, and the view model's changed signal leads to refresh, which fills them.
 * Each of the three rebuild steps remembers what it last showed and replaces widgets only when
 * that differs, so frequent updates during a run leave animations and buttons alone. Clicks and
 * the Return key act on the view model, not on the widgets.
 */
#include "features/hardware/DiskBenchmarkPage.h"

#include "design/charts/OSpeedGauge.h"
#include "design/controls/OButton.h"
#include "design/controls/ODivider.h"
#include "design/controls/OHeaderBar.h"
#include "design/controls/OIconTile.h"
#include "design/controls/OSurface.h"
#include "design/locale/Localization.h"
#include "design/locale/StringsBundle.h"
#include "design/motion/OGhost.h"
#include "design/motion/OMotion.h"
#include "design/paint/OText.h"
#include "design/tokens/OColor.h"
#include "design/tokens/OFont.h"
#include "features/hardware/DiskBenchmarkViewModel.h"
#include "features/hardware/HardwareTexts.h"
#include "features/hardware/HardwareWidgets.h"
#include "features/kit/PageScrollArea.h"
#include "features/kit/ShadowRoom.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace ovra {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }
QString L(const char* key) { return QString::fromStdString(oLoc(key)); }

// Starts from the caption font to keep its family, then sets the size in pixels, which replaces
// the font's own size.
QFont pixelFont(int px, QFont::Weight weight = QFont::Normal) {
    QFont f = OFont::caption.font();
    f.setPixelSize(px);
    f.setWeight(weight);
    return f;
}

// A speed with its label on a tinted rounded background.
QWidget* speedChip(double mbps, const QString& label, ODynColor color) {
    // One colour serves twice: at full strength for the number and at a tenth for the background.
    // The chip has no parent until the caller's layout takes it.
    auto* chip = new OSurface({.radius = 6, .fill = color.opacity(0.1), .stroke = std::nullopt});
    auto* v = new QVBoxLayout(chip);
    v->setContentsMargins(8, 3, 8, 3);
    v->setSpacing(0);
    auto* value = new OLabel(q(bench::speedText(mbps)), OFont::mono.font(), color);
    auto* caption = new OLabel(label, pixelFont(9), OColor::textTertiary);
    v->addWidget(value, 0, Qt::AlignRight);
    v->addWidget(caption, 0, Qt::AlignRight);
    chip->setObjectName(QStringLiteral("speedChip"));
    return chip;
}

// The device text depends on the current device as well as on the stored result, which is why
// setDevice has to rebuild the rows even when the results are the same.
QWidget* historyRow(const DiskBenchmarkResult& r, const std::string& currentDevice) {
    auto* row = new OSurface({.radius = 8, .fill = OColor::surface.opacity(0.6), .stroke = OColor::hairline});
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(12, 8, 12, 8);
    h->setSpacing(12);
    h->addWidget(new SymbolView("internaldrive", 12, OColor::accentTeal), 0, Qt::AlignVCenter);
    auto* device =
        new OLabel(q(bench::deviceText(r.device, currentDevice, *StringsBundle::builtIn())), OFont::captionEmphasis.font(),
                   OColor::textPrimary, OLabel::Options{.oneLine = true, .elide = Qt::ElideMiddle});
    // With its own width ignored, a long device name is shortened in the middle instead of pushing
    // the two speed chips out of the row.
    device->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    auto* texts = hwColumn({device, new OLabel(q(bench::dateText(r.date)), OFont::caption.font(), OColor::textTertiary)}, 1);
    h->addWidget(texts, 1, Qt::AlignVCenter);
    // Reading and writing use the first colours of their gauges, ring 3 and ring 0, so a chip can
    // be matched to its gauge.
    h->addWidget(speedChip(r.readMBps, L("读取"), OColor::ring(3)), 0, Qt::AlignVCenter);
    h->addWidget(speedChip(r.writeMBps, L("写入"), OColor::ring(0)), 0, Qt::AlignVCenter);
    row->setObjectName(QStringLiteral("historyRow"));
    return row;
}

} // namespace

// Both forms share the gauges, the status and the history, and differ in the header and in what
// scrolls: the sheet scrolls only its history, the page its whole body. The device is moved into
// the view model, so everything after that reads it from there. The slots must exist before
// refresh is first called, which is why that call comes last in both branches.
DiskBenchmarkPage::DiskBenchmarkPage(std::string device, std::shared_ptr<DiskBenchmarkService> service, QWidget* parent,
                                     Form form)
    : QWidget(parent),
      vm_(std::make_shared<DiskBenchmarkViewModel>(std::move(device), std::move(service))),
      form_(form),
      gaugeSize_(form == Form::sheet ? 190 : 220) {
    setObjectName(QStringLiteral("DiskBenchmarkView"));
    const bool sheet = form == Form::sheet;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* body = new QWidget;
    auto* stack = new QVBoxLayout(body);
    stack->setContentsMargins(24, 24, 24, 24);
    stack->setSpacing(16);
    if (sheet) {
        // The sheet's own header: the disk tile, the title over the device, and the close button.
        setFixedSize(sheetSize);
        auto* title = new OLabel(L("磁盘测速"), oHeadline().resolved(), OColor::textPrimary);
        auto* deviceName =
            new OLabel(q(bench::deviceText(vm_->device(), vm_->device(), *StringsBundle::builtIn())), OFont::caption.font(),
                       OColor::textSecondary, OLabel::Options{.oneLine = true, .elide = Qt::ElideMiddle});
        deviceName->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        sheetDevice_ = deviceName;
        auto* closeGlyph = new SymbolView("xmark", 12, OColor::textSecondary);
        auto* closeButton = new HwPlainButton({closeGlyph});
        closeButton->setObjectName(QStringLiteral("sheetClose"));
        closeButton->setAccessibleName(L("关闭"));
        close_ = closeButton;
        connect(close_, &QAbstractButton::clicked, this, [this] {
            // The run is stopped before anyone hears of the dismissal. The page closes itself only
            // as a window of its own; embedded in another widget, it leaves its removal to whoever
            // handles the signal. A handler must not delete the page directly, since it is still
            // used after the signal; deleteLater is fine.
            vm_->cancel();
            emit dismissed();
            if (isWindow()) close();
        });
        auto* headerRow = new QWidget;
        headerRow->setObjectName(QStringLiteral("sheetHeader"));
        auto* h = new QHBoxLayout(headerRow);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(12);
        h->addWidget(new OIconTile("gauge.with.needle", OColor::metricDisk(), {.size = 40, .flat = false}), 0, Qt::AlignVCenter);
        h->addWidget(hwColumn({title, deviceName}, 2), 1, Qt::AlignVCenter);
        h->addWidget(close_, 0, Qt::AlignVCenter);
        stack->addWidget(headerRow);
    } else {
        auto* header =
            new OHeaderBar(L("磁盘测速"), q(bench::deviceText(vm_->device(), vm_->device(), *StringsBundle::builtIn())));
        if (auto* subtitle = header->subtitleLabel()) subtitle->setWordWrap(false); // a device name stays on one line
        // The header may have no subtitle label, so this can be null. Just one of headerDevice_
        // and sheetDevice_ is set, depending on the form, and the code that uses them checks both.
        headerDevice_ = header->subtitleLabel();
        column->addWidget(header);
        // The 48 makes up for the body's two side margins of 24, which leaves at most 760 for the
        // content.
        body->setMaximumWidth(760 + 48);
    }

    gaugeRow_ = new QWidget;
    auto* gauges = new QHBoxLayout(gaugeRow_);
    gauges->setContentsMargins(0, 0, 0, 0);
    gauges->setSpacing(0);
    stack->addWidget(gaugeRow_);

    // Status: the pill, the run or cancel button and the notice.
    pill_ = new OSurface({.radius = 100, .fill = OColor::surface.opacity(0.6), .stroke = OColor::hairline});
    auto* pillRow = new QHBoxLayout(pill_);
    pillRow->setContentsMargins(16, 7, 16, 7);
    pillRow->setSpacing(8);
    // The slot keeps the icon's place before the text, so rebuildStatus can change the icon
    // without touching the rest of the pill.
    iconSlot_ = new QWidget;
    auto* iconLayout = new QHBoxLayout(iconSlot_);
    iconLayout->setContentsMargins(0, 0, 0, 0);
    pillRow->addWidget(iconSlot_, 0, Qt::AlignVCenter);
    status_ = new OLabel(QString(), OFont::callout.font(), OColor::textSecondary, OLabel::Options{.plainWrap = true});
    status_->setWordWrap(true);
    pillRow->addWidget(status_, 1, Qt::AlignVCenter);
    // The pill may shrink but does not grow past its preferred width, so it stays close around its
    // text in the middle of the column.
    pill_->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    pill_->setObjectName(QStringLiteral("benchmarkPill"));
    actionSlot_ = new QWidget;
    auto* actionLayout = new QHBoxLayout(actionSlot_);
    actionLayout->setContentsMargins(0, 0, 0, 0);
    auto* notice =
        new OLabel(L("测速会在系统卷写入最多 10 GB 临时文件（空间不足时自动缩小），完成后自动删除；期间请勿进行大量拷贝。"),
                   OFont::caption.font(), OColor::textTertiary, OLabel::Options{.plainWrap = true});
    notice->setWordWrap(true);
    notice->setAlignment(Qt::AlignHCenter);
    auto* status = new QWidget;
    auto* statusColumn = new QVBoxLayout(status);
    statusColumn->setContentsMargins(0, 0, 0, 0);
    statusColumn->setSpacing(12);
    statusColumn->addWidget(pill_, 0, Qt::AlignHCenter);
    // The slot spans the column, the button keeps to its middle, and the slot keeps room above and
    // below it for the run button's glow (the column's width leaves room enough at its sides).
    const QMargins glow = kPrimaryButtonGlowRoom;
    addWithShadowRoom(*statusColumn, actionSlot_, {0, glow.top(), 0, glow.bottom()});
    statusColumn->addWidget(notice);
    stack->addWidget(status);
    stack->addWidget(new ODivider);

    // History: its header, then the empty text or one row per stored result.
    QFont headerFont = OFont::caption.font();
    headerFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
    auto* clearText = new OLabel(L("清空记录"), OFont::caption.font(), OColor::textTertiary);
    auto* clear = new HwPlainButton({clearText});
    clear->setAccessibleName(clearText->text());
    clear_ = clear;
    connect(clear_, &QAbstractButton::clicked, this, [this] { vm_->clearHistory(); });
    stack->addWidget(hwRow({new OLabel(L("历史记录"), headerFont, OColor::textTertiary), nullptr, clear_}));
    auto* empty = new OLabel(L("完成一次测速后会在这里看到记录"), OFont::caption.font(), OColor::textTertiary);
    empty->setAlignment(Qt::AlignCenter);
    empty->setContentsMargins(0, 16, 0, 16);
    emptyHistory_ = empty;
    stack->addWidget(emptyHistory_);
    auto* list = new QWidget;
    // Holds history rows and nothing else: historyRows() returns this layout's count, so a stretch
    // or spacer added here would be counted as a row.
    historyList_ = new QVBoxLayout(list);
    historyList_->setContentsMargins(0, 0, 0, 0);
    historyList_->setSpacing(8);
    if (sheet) {
        // The sheet keeps its size: the stored results scroll inside it.
        historyList_->setAlignment(Qt::AlignTop);
        auto* scroll = new PageScrollArea(list);
        scroll->setObjectName(QStringLiteral("historyScroll"));
        stack->addWidget(scroll, 1);
        column->addWidget(body, 1);
        connect(vm_.get(), &DiskBenchmarkViewModel::changed, this, &DiskBenchmarkPage::refresh);
        refresh();
        // The sheet is complete here. Everything below belongs to the page form, which makes its
        // own connection and first refresh.
        return;
    }
    stack->addWidget(list);
    stack->addStretch(1);

    auto* content = new QWidget;
    auto* centre = new QHBoxLayout(content);
    // The body stops growing at its maximum width, and this row keeps it in the middle of a wider
    // window.
    centre->setContentsMargins(0, 0, 0, 0);
    centre->addStretch(0);
    centre->addWidget(body, 1);
    centre->addStretch(0);
    centre->setAlignment(body, Qt::AlignHCenter);
    column->addWidget(new PageScrollArea(content), 1);

    connect(vm_.get(), &DiskBenchmarkViewModel::changed, this, &DiskBenchmarkPage::refresh);
    refresh();
}

DiskBenchmarkPage::~DiskBenchmarkPage() = default;

void DiskBenchmarkPage::keyPressEvent(QKeyEvent* event) {
    // Return is the page's default action: it starts a run when none is in progress.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (!vm_->running()) vm_->run();
        // The key is also accepted during a run, when it does nothing, so that it does not travel
        // on to a parent widget.
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

QString DiskBenchmarkPage::statusText() const { return status_->text(); }

int DiskBenchmarkPage::historyRows() const { return historyList_->count(); }

// Runs on every change of the view model. The order is not critical, as each step reads the view
// model and keeps its own record of what it shows.
void DiskBenchmarkPage::refresh() {
    rebuildGauges();
    rebuildStatus();
    rebuildHistory();
}

void DiskBenchmarkPage::rebuildGauges() {
    using K = DiskBenchmarkPhase::Kind;
    const double max = vm_->gaugeMax();
    // Each gauge is inactive only while the other direction is measured. Before a run and after
    // it, both are active.
    const bool readActive = vm_->phase() != K::writing;
    const bool writeActive = vm_->phase() != K::reading;
    // shownMax_ is a copy of an earlier gaugeMax(), so the exact comparison of doubles holds as
    // long as the scale is the same. The null test covers the first call.
    if (max != shownMax_ || !readGauge_) {
        // The full scale is fixed at construction: a new scale takes new gauges.
        auto* layout = static_cast<QHBoxLayout*>(gaugeRow_->layout());
        // takeAt hands over the layout item but not its widget, so the two are released
        // separately. The stretches have no widget, and only their item is deleted.
        while (auto* item = layout->takeAt(0)) {
            if (auto* w = item->widget()) w->deleteLater(), w->hide();
            delete item;
        }
        readGauge_ = new OSpeedGauge(vm_->readMBps(), max, L("读取"), {OColor::ring(3), OColor::ring(2)},
                                     {.size = gaugeSize_, .active = readActive});
        writeGauge_ = new OSpeedGauge(vm_->writeMBps(), max, L("写入"), {OColor::ring(0), OColor::ring(1)},
                                      {.size = gaugeSize_, .active = writeActive});
        readGauge_->setObjectName(QStringLiteral("readGauge"));
        writeGauge_->setObjectName(QStringLiteral("writeGauge"));
        // The arcs and their glow reach past the gauges' frames: room around each so nothing cuts
        // them, which also keeps the frames 24 points and more apart.
        const int m = static_cast<int>(std::ceil(0.055 * gaugeSize_ / 2)) + 6;
        layout->addStretch(1);
        for (auto* g : {readGauge_, writeGauge_}) {
            // For the page's gauge of 220, m is 13: 0.055 * 220 / 2 is 6.05, rounded up to 7, plus
            // 6. For the sheet's 190 it is 12, from 5.225 rounded up to 6. Neighbouring frames are
            // thus at least 26 or 24 apart.
            auto* box = hwColumn({g}, 0, QMargins(m, m, m, m));
            layout->addWidget(box);
            // Shown only after the layout has given the box a parent; without one, show() would
            // open it as a separate window.
            box->show();
        }
        layout->addStretch(1);
        shownMax_ = max;
        // The new gauges got their values and active states when they were built, so the updates
        // below are not needed.
        return;
    }
    readGauge_->setValue(vm_->readMBps());
    writeGauge_->setValue(vm_->writeMBps());
    readGauge_->setActive(readActive);
    writeGauge_->setActive(writeActive);
}

OGhost* DiskBenchmarkPage::pillFade() const { return pillFade_; }

// Updates the pill's text and icon and the button below it. When a run starts or ends, a picture
// of the old pill fades out over the new one. That is skipped on the first call, where
// actionRunning_ is -1, and also when the pill is hidden, motion is reduced or the text stays the
// same.
void DiskBenchmarkPage::rebuildStatus() {
    const bool runningChanged = actionRunning_ != -1 && actionRunning_ != (vm_->running() ? 1 : 0);
    if (runningChanged && pill_->isVisible() && !OMotion::reduceMotion() && q(vm_->phaseText()) != status_->text()) {
        // A fade still under way is removed at once, so two old pictures never overlap; deleting
        // null does nothing. The new picture must be taken before the text and icon change below.
        delete pillFade_.data();
        pillFade_ = new OGhost(pill_->grab(), pill_->geometry(), OAnimation::easeOut(pillTransitionSeconds), {0, 0},
                               pill_->parentWidget());
    }
    status_->setText(q(vm_->phaseText()));
    QString icon;
    if (vm_->running())
        icon = QStringLiteral("spinner");
    else if (vm_->phase() == DiskBenchmarkPhase::Kind::done)
        icon = QStringLiteral("checkmark.circle.fill");
    // On the first call without an icon, statusIcon_ and icon are both empty, and it is the count
    // test that lets the block run and hide the slot. During a run neither test holds, so the
    // spinner is not restarted by each update.
    if (icon != statusIcon_ || iconSlot_->layout()->count() == 0) {
        auto* layout = iconSlot_->layout();
        while (auto* item = layout->takeAt(0)) {
            if (auto* w = item->widget()) w->deleteLater(), w->hide();
            delete item;
        }
        QWidget* shown = nullptr;
        if (icon == QStringLiteral("spinner"))
            shown = new OCometSpinner(14, OColor::metricDisk());
        else if (!icon.isEmpty())
            shown = new SymbolView("checkmark.circle.fill", 13, OColor::success);
        if (shown) {
            layout->addWidget(shown);
            shown->show();
        }
        // An empty slot is hidden, because a visible one would still leave the row's spacing
        // before the text.
        iconSlot_->setVisible(!icon.isEmpty());
        statusIcon_ = icon;
    }

    const int running = vm_->running() ? 1 : 0;
    // The button is replaced only when a run starts or ends, so updates in between cannot swap it
    // during a press.
    if (running != actionRunning_) {
        auto* layout = actionSlot_->layout();
        // The old button may be the one whose click led here, through run() or cancel(), so it is
        // deleted later and only hidden now.
        while (auto* item = layout->takeAt(0)) {
            if (auto* w = item->widget()) w->deleteLater(), w->hide();
            delete item;
        }
        if (running) {
            action_ = new OButton(L("取消"), OSecondaryButtonStyle{.compact = true});
            connect(action_, &QAbstractButton::clicked, this, [this] { vm_->cancel(); });
        } else {
            action_ = new OButton(L("运行基准测试"), OPrimaryButtonStyle{});
            connect(action_, &QAbstractButton::clicked, this, [this] { vm_->run(); });
        }
        action_->setObjectName(QStringLiteral("benchmarkAction"));
        layout->addWidget(action_);
        // Alignment can be set only for a widget already in the layout, so this has to follow
        // addWidget.
        layout->setAlignment(action_, Qt::AlignHCenter);
        action_->show();
        actionRunning_ = running;
    }
}

QString DiskBenchmarkPage::device() const { return QString::fromStdString(vm_->device()); }

// Returns the text on the label of whichever form is in use, which is not necessarily the device
// string that device() returns.
QString DiskBenchmarkPage::deviceText() const {
    if (sheetDevice_) return sheetDevice_->text();
    return headerDevice_ ? headerDevice_->text() : QString();
}

void DiskBenchmarkPage::setDevice(const QString& device) {
    // The view model takes the device first, because the label text and the rebuilt rows are read
    // back from it.
    vm_->setDevice(device.toStdString());
    const QString shown = q(bench::deviceText(vm_->device(), vm_->device(), *StringsBundle::builtIn()));
    if (sheetDevice_) sheetDevice_->setText(shown);
    if (headerDevice_) headerDevice_->setText(shown);
    // The rows of runs stored without a model take the new one.
    historyPrint_ = "\x01";
    // The value just set can never match a real print, which is either empty or ends in a
    // semicolon. The rows are therefore rebuilt although the results are the same.
    rebuildHistory();
}

// The ids joined in order are the record of what is shown: ids 7 and 9 give "7;9;". Adding,
// removing or reordering results changes it; new contents under an old id do not.
void DiskBenchmarkPage::rebuildHistory() {
    const auto& history = vm_->history();
    std::string print;
    for (const auto& r : history) print += r.id.text() + ";";
    // Visibility is set before the early return. With an empty history the print is empty too and
    // may equal the stored one, yet the empty text must still appear and the clear button must go.
    clear_->setVisible(!history.empty());
    emptyHistory_->setVisible(history.empty());
    if (print == historyPrint_) return;
    historyPrint_ = print;
    while (auto* item = historyList_->takeAt(0)) {
        if (auto* w = item->widget()) w->deleteLater(), w->hide();
        delete item;
    }
    for (const auto& r : history) {
        auto* row = historyRow(r, vm_->device());
        historyList_->addWidget(row);
        row->show();
    }
}

} // namespace ovra
