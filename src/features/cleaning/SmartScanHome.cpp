#include "features/cleaning/SmartScanHome.h"

#include "design/charts/ORingGauge.h"
#include "design/controls/OButton.h"
#include "design/controls/OIconTile.h"
#include "design/controls/OLabel.h"
#include "design/controls/OMetricCard.h"
#include "design/controls/OSurface.h"
#include "design/locale/Localization.h"
#include "design/motion/OFrameClock.h"
#include "design/tokens/AppAppearance.h"
#include "design/tokens/OColor.h"
#include "design/tokens/OFont.h"
#include "domain/ByteCount.h"
#include "domain/FileSystemService.h"
#include "features/cleaning/CleaningFigures.h"
#include "features/cleaning/CleaningSymbols.h"
#include "features/cleaning/SessionScaffold.h"
#include "features/kit/ItemPreview.h"
#include "features/kit/NoticeDialog.h"
#include "features/model/AppEvents.h"
#include "features/model/AppModel.h"
#include "features/model/LiveCleaningPorts.h"
#include "features/model/ModuleSessionViewModel.h"
#include "features/model/PageContext.h"
#include "features/model/UndoOutcomeText.h"
#include "features/shell/PageRoute.h"
#include "infrastructure/BackgroundCall.h"
#include "infrastructure/OvraEnvironment.h"
#include "infrastructure/cleaning/HistoryStore.h"

#include <QGraphicsEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <utility>

namespace ovra {

namespace {

// The glowing status dot of the health header.
class StatusDot : public QWidget {
public:
    StatusDot(ODynColor color, QWidget* parent) : QWidget(parent), color_(color) { setFixedSize(16, 16); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor c = color_.resolve(OAppearance::isDark(this));
        QColor glow = c;
        glow.setAlphaF(0.25);
        p.setPen(Qt::NoPen);
        p.setBrush(glow);
        p.drawEllipse(QRectF(0, 0, 16, 16));
        p.setBrush(c);
        p.drawEllipse(QRectF(4, 4, 8, 8));
    }

private:
    ODynColor color_;
};

} // namespace

// Draws the dashboard scaled about its centre and faded by the entrance's progress. Always
// through the source's own picture: the cards inside carry effects of their own, and an outer
// effect that drew its source straight onto the window's painter would make them start a second
// painter on the same device, which fails (and each of their calls after it).
class SmartScanDashboard::EntranceEffect : public QGraphicsEffect {
public:
    using QGraphicsEffect::QGraphicsEffect;

    void setProgress(double progress) {
        if (progress == progress_) return;
        progress_ = progress;
        update();
    }
    double progress() const { return progress_; }
    // Runs once, when the effect is first asked to draw while nothing of its source shows yet.
    void onFirstFrame(std::function<void()> start) { firstFrame_ = std::move(start); }

protected:
    void draw(QPainter* painter) override {
        // Transparent: the source is not drawn at all (a window's first frame has no time for
        // a picture of the whole dashboard that would not show).
        if (progress_ <= 0) {
            if (auto start = std::exchange(firstFrame_, nullptr)) start();
            return;
        }
        QPoint offset;
        const QPixmap shot = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
        if (shot.isNull()) return;
        if (progress_ >= 1) {
            painter->drawPixmap(offset, shot);
            return;
        }
        const QRectF area(offset, shot.deviceIndependentSize());
        const double scale = 0.94 + 0.06 * progress_;
        painter->save();
        painter->setOpacity(painter->opacity() * std::clamp(progress_, 0.0, 1.0));
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->translate(area.center());
        painter->scale(scale, scale);
        painter->translate(-area.center());
        painter->drawPixmap(offset, shot);
        painter->restore();
    }

private:
    double progress_ = 1;
    std::function<void()> firstFrame_;
};

namespace {

// What the dashboard shows of the home volume and the memory.
struct Figures {
    double disk = 0;   // the volume's used share
    double memory = 0; // used memory over total
    int score = 100;
    HeroBytesParts available;
    QString total; // "共 … · 已用 …%"; empty without a volume
    QString diskText;
    QString memoryText;
};

Figures figuresOf(const std::optional<VolumeCapacity>& capacity, std::optional<double> memory) {
    Figures f;
    f.disk = capacity ? capacity->usedFraction() : 0.0;
    f.memory = memory.value_or(0.0);
    f.score = healthScore(f.disk, f.memory);
    f.available = splitHeroBytes(formattedBytes(capacity ? capacity->available : 0));
    const int diskPercent = capacity ? capacity->usedPercent() : 0;
    if (capacity)
        f.total = oLocF(QStringLiteral("共 %@ · 已用 %d%%"), QString::fromStdString(formattedBytes(capacity->total)),
                        static_cast<long long>(diskPercent));
    f.diskText = QString::number(diskPercent) + QLatin1Char('%');
    f.memoryText = QString::fromStdString(usagePercentText(f.memory));
    return f;
}

} // namespace

SmartScanDashboard::SmartScanDashboard(AppModel& app, std::function<void()> start, QWidget* parent,
                                       std::shared_ptr<bool> appeared)
    : QWidget(parent), app_(&app), env_(app.env()), start_(std::move(start)) {
    if (appeared) appeared_ = std::move(appeared);
    setObjectName(QStringLiteral("smartScanDashboard"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 16, 24, 16);
    connect(&AppEvents::shared(), &AppEvents::didClean, this, &SmartScanDashboard::refresh);
    effect_ = new EntranceEffect(this);
    effect_->setEnabled(false);
    setGraphicsEffect(effect_);
    ticker_ = new OTicker(this, [this] {
        const double now = OFrameClock::now();
        const bool moving = appear_.animating(now);
        effect_->setProgress(moving ? appear_.value(now) : 1);
        effect_->setEnabled(moving);
        return moving;
    });
    auto* shortcut = new QShortcut(QKeySequence(Qt::Key_Return), this);
    connect(shortcut, &QShortcut::activated, this, [this] {
        if (start_) start_();
    });
    // A dashboard about to spring into view draws nothing in its first frame: its content (labels
    // measured, fonts loaded, a ring and cards laid out) is built right after that frame, so the
    // window's first frame, at start-up the app's, does not wait for what it would not show.
    contentDeferred_ = !*appeared_ && !OMotion::reduceMotion();
    capacity_ = app.capacity();
    if (const auto& snapshot = app.liveSnapshot()) memory_ = snapshot->memoryUsedFraction();
    redraw();
    connect(&app, &AppModel::metricsChanged, this, &SmartScanDashboard::takeFigures);
    refresh();
}

void SmartScanDashboard::takeFigures() {
    if (!app_) return;
    const auto& snapshot = app_->liveSnapshot();
    const std::optional<double> memory = snapshot ? std::optional<double>(snapshot->memoryUsedFraction()) : std::nullopt;
    const std::optional<VolumeCapacity>& capacity = app_->capacity();
    if (capacity == capacity_ && memory == memory_) return;
    const Figures before = figuresOf(capacity_, memory_);
    const Figures now = figuresOf(capacity, memory);
    const bool sameShape = capacity.has_value() == capacity_.has_value() &&
                           now.available.unit.empty() == before.available.unit.empty() && now.score == before.score &&
                           OColor::gauge(now.disk) == OColor::gauge(before.disk) &&
                           OColor::gauge(now.memory) == OColor::gauge(before.memory);
    capacity_ = capacity;
    memory_ = memory;
    if (!sameShape || !content_ || contentDeferred_) {
        redraw();
        return;
    }
    heroNumber_->setText(QString::fromStdString(now.available.number));
    if (heroUnit_) heroUnit_->setText(QString::fromStdString(now.available.unit));
    if (volumeTotal_) volumeTotal_->setText(now.total);
    ring_->setProgress(std::max(0.0, 1 - now.disk));
    diskCard_->setValue(now.diskText);
    diskCard_->setFraction(now.disk);
    memoryCard_->setValue(now.memoryText);
    memoryCard_->setFraction(now.memory);
}

void SmartScanDashboard::buildDeferredContent() {
    if (!std::exchange(contentDeferred_, false)) return;
    redraw();
}

void SmartScanDashboard::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    refresh();
    const bool entrance = !std::exchange(*appeared_, true) && !OMotion::reduceMotion();
    if (!entrance) {
        buildDeferredContent();
        return;
    }
    // The spring starts with the first frame that shows the dashboard's place, so it is seen
    // whole however long the window takes to draw that frame.
    appear_.jump(0);
    effect_->setProgress(0);
    effect_->setEnabled(true);
    effect_->onFirstFrame([this] {
        appear_.setTarget(1, OFrameClock::now());
        QTimer::singleShot(0, this, [this] {
            buildDeferredContent();
            ticker_->kick();
        });
    });
    update();
}

double SmartScanDashboard::entrance() const { return *appeared_ ? appear_.value(OFrameClock::now()) : 0; }

void SmartScanDashboard::refresh() {
    if (!env_) return;
    // One reading at a time; a request while one runs reads once more after it.
    if (refreshing_) {
        refreshAgain_ = true;
        return;
    }
    refreshing_ = true;
    // Every trashed item of the history is looked at on a worker: a large Trash never holds
    // the window.
    runInBackground(
        this,
        [env = env_](std::stop_token) {
            std::optional<CleaningRecord> lastUndoable;
            if (env->history())
                lastUndoable = env->history()->firstUndoable(3, [](const std::filesystem::path& p) {
                    std::error_code ec;
                    return std::filesystem::symlink_status(p, ec).type() != std::filesystem::file_type::not_found && !ec;
                });
            return lastUndoable;
        },
        [this](std::optional<CleaningRecord> lastUndoable) {
            refreshing_ = false;
            lastUndoable_ = std::move(lastUndoable);
            ++readings_;
            redraw();
            if (std::exchange(refreshAgain_, false)) refresh();
        });
}

void SmartScanDashboard::undoLast() {
    if (!lastUndoable_ || undoing_ || !env_) return;
    undoing_ = true;
    const CleaningRecord record = *lastUndoable_;
    redraw();
    // The run announces the undo: sessions drop the undo of what came back; the settings page
    // and totals reload.
    auto run = std::make_shared<const CleaningRun>(liveCleaningPorts(env_, nullptr));
    runInBackground(
        this, [run, report = reportOf(record), id = record.id](std::stop_token) { return run->undo(report, id); },
        [this](const UndoResult& result) {
            undoing_ = false;
            // The clean is back (or what failed is read again below): no longer offered.
            lastUndoable_.reset();
            redraw();
            refresh();
            // Every undo tells what became of its items.
            const UndoOutcomeText text = undoOutcomeText(result);
            auto* box = new NoticeDialog(text.title, text.message, QStringLiteral("undoOutcomeAlert"), this);
            box->open();
        });
}

void SmartScanDashboard::redraw() {
    const Figures figures = figuresOf(capacity_, memory_);
    const double d = figures.disk;
    const double f = std::max(0.0, 1 - d);
    const double m = figures.memory;
    score_ = figures.score;
    if (contentDeferred_) return; // built with the values of the moment when its time comes
    const ODynColors colors = healthColors(score_);

    // The old content may hold the button whose click got here: let it go once the click ends.
    if (content_) {
        content_->hide();
        content_->setParent(nullptr);
        content_->deleteLater();
    }
    content_ = new QWidget(this);
    content_->setObjectName(QStringLiteral("dashboardContent"));
    auto* column = new QVBoxLayout(content_);
    column->setSpacing(14);
    column->setContentsMargins(0, 0, 0, 0);
    column->addStretch(1);

    // Health header.
    auto* statusRow = new QHBoxLayout;
    statusRow->setSpacing(8);
    statusRow->addStretch(1);
    statusRow->addWidget(new StatusDot(colors.value(0, OColor::brand()), content_), 0, Qt::AlignVCenter);
    QFont statusFont = OFont::title.font();
    statusFont.setPointSizeF(22);
    statusFont.setBold(true);
    auto* status = new OLabel(oLoc(QString::fromUtf8(healthStatusKey(score_))), statusFont, OColor::textPrimary, content_);
    status->setObjectName(QStringLiteral("healthStatus"));
    statusRow->addWidget(status);
    statusRow->addStretch(1);
    column->addLayout(statusRow);
    auto* tagline =
        new OLabel(oLoc(QStringLiteral("一键扫描，安全释放空间")), OFont::callout.font(), OColor::textSecondary, content_);
    tagline->setAlignment(Qt::AlignCenter);
    column->addWidget(tagline);

    // Free-space ring with the hero amount in its centre.
    auto* centre = new QWidget;
    auto* centreColumn = new QVBoxLayout(centre);
    centreColumn->setSpacing(2);
    centreColumn->addStretch(1);
    const auto& parts = figures.available;
    auto* heroRow = new QHBoxLayout;
    heroRow->setSpacing(5);
    heroRow->addStretch(1);
    auto* number = new OLabel(QString::fromStdString(parts.number), OFont::heroCompact.font(), OColor::textPrimary, centre);
    number->setObjectName(QStringLiteral("heroNumber"));
    heroNumber_ = number;
    heroUnit_ = nullptr;
    volumeTotal_ = nullptr;
    heroRow->addWidget(number, 0, Qt::AlignBaseline);
    if (!parts.unit.empty()) {
        QFont unitFont = OFont::heroCompact.font();
        unitFont.setPointSizeF(23);
        unitFont.setWeight(QFont::DemiBold);
        auto* unit = new OLabel(QString::fromStdString(parts.unit), unitFont, OColor::textSecondary, centre);
        unit->setObjectName(QStringLiteral("heroUnit"));
        heroUnit_ = unit;
        heroRow->addWidget(unit, 0, Qt::AlignBaseline);
    }
    heroRow->addStretch(1);
    centreColumn->addLayout(heroRow);
    auto* freeLabel = new OLabel(oLoc(QStringLiteral("可用空间")), OFont::body.font(), OColor::textSecondary, centre);
    freeLabel->setAlignment(Qt::AlignCenter);
    centreColumn->addWidget(freeLabel);
    if (capacity_) {
        auto* total = new OLabel(figures.total, OFont::caption.font(), OColor::textTertiary, centre);
        total->setObjectName(QStringLiteral("volumeTotal"));
        volumeTotal_ = total;
        total->setAlignment(Qt::AlignCenter);
        centreColumn->addWidget(total);
    }
    centreColumn->addStretch(1);
    auto* ring = new ORingGauge(f, OColor::ringColors(),
                                {.size = 296, .lineWidth = 16, .a11yLabel = oLoc(QStringLiteral("可用空间"))}, centre, content_);
    ring->setObjectName(QStringLiteral("freeSpaceRing"));
    ring_ = ring;
    column->addWidget(ring, 0, Qt::AlignHCenter);

    // Three cards 12 apart, at most 600 wide together; laid straight into the column so their
    // shadows have the whole page to fall on.
    constexpr int cardsWidth = 600;
    constexpr int cardGap = 12;
    QWidget* cards = content_;
    auto* cardRow = new QHBoxLayout;
    cardRow->setSpacing(cardGap);
    cardRow->addStretch(1);
    auto* disk = new OMetricCard(figures.diskText, oLoc(QStringLiteral("磁盘已用")), d, OColor::gauge(d), cards);
    disk->setObjectName(QStringLiteral("diskCard"));
    diskCard_ = disk;
    auto* memory = new OMetricCard(figures.memoryText, oLoc(QStringLiteral("内存占用")), m, OColor::gauge(m), cards);
    memory->setObjectName(QStringLiteral("memoryCard"));
    memoryCard_ = memory;
    auto* health = new OMetricCard(QString::number(score_), oLoc(QStringLiteral("健康评分")), score_ / 100.0, colors, cards);
    health->setObjectName(QStringLiteral("healthCard"));
    for (auto* card : {disk, memory, health}) {
        card->setMaximumWidth((cardsWidth - 2 * cardGap) / 3);
        cardRow->addWidget(card, 100); // up to its maximum before the side stretches take any room
    }
    cardRow->addStretch(1);
    column->addLayout(cardRow);

    auto* start = new OButton(oLoc(QStringLiteral("开始智能扫描")), OPrimaryButtonStyle{.large = true}, content_);
    start->setObjectName(QStringLiteral("startScan"));
    connect(start, &OButton::clicked, this, [this] {
        if (start_) start_();
    });
    column->addWidget(start, 0, Qt::AlignHCenter);

    if (lastUndoable_) {
        auto* card = new OSurface({.radius = 18, .fill = OColor::surface, .stroke = OColor::border}, content_);
        card->setObjectName(QStringLiteral("lastCleanCard"));
        card->setMaximumWidth(600);
        card->setMinimumWidth(420);
        auto* row = new QHBoxLayout(card);
        row->setContentsMargins(12, 12, 12, 12);
        row->setSpacing(10);
        row->addWidget(new OIconTile(drawableSymbol("clock.arrow.circlepath"), {OColor::accentTeal, OColor::success},
                                     {.size = 30, .flat = false}, card));
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(new OLabel(
            oLocF(QStringLiteral("上次清理释放 %@"), QString::fromStdString(formattedBytes(lastUndoable_->reclaimedBytes))),
            OFont::bodyEmphasis.font(), OColor::textPrimary, card));
        texts->addWidget(
            new OLabel(oLoc(QStringLiteral("移入废纸篓 · 可一键放回原位")), OFont::caption.font(), OColor::textSecondary, card));
        row->addLayout(texts, 1);
        auto* undo =
            new OButton(undoing_ ? oLoc(QStringLiteral("撤销中…")) : oLoc(QStringLiteral("撤销")), OSecondaryButtonStyle{}, card);
        undo->setObjectName(QStringLiteral("undoLastClean"));
        undo->setEnabled(!undoing_);
        connect(undo, &OButton::clicked, this, &SmartScanDashboard::undoLast);
        row->addWidget(undo);
        column->addWidget(card, 0, Qt::AlignHCenter);
    }
    column->addStretch(1);
    layout()->addWidget(content_);
}

QWidget* makeSmartScanPage(const PageContext& context) {
    if (!context.app) return nullptr;
    auto session = context.app->smartScanSession();
    ResultListView::Actions actions{
        .preview = [](const std::filesystem::path& p) { ItemPreview::show(p); },
        .reveal = [](const std::filesystem::path& p) { revealItem(p); },
    };
    auto* page = new SessionScaffold(
        session, oLoc(QStringLiteral("清理")),
        [app = QPointer<AppModel>(context.app), weak = std::weak_ptr(session),
         appeared = std::make_shared<bool>(false)](QWidget* parent) -> QWidget* {
            if (!app) return new QWidget(parent);
            return new SmartScanDashboard(
                *app,
                [weak] {
                    if (auto s = weak.lock()) s->start();
                },
                parent, appeared);
        },
        actions);
    page->setObjectName(QString::fromLatin1(pageName(PageKind::smartScan)));
    page->setOpenFullDiskAccess([app = QPointer<AppModel>(context.app)] {
        if (app) app->openFullDiskAccessSettings();
    });
    return page;
}

} // namespace ovra
