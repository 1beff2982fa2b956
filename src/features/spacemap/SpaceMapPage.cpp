/*
 * Shows the model as one of three screens: the idle start, the running scan, or a chart of the
 * scanned folder with a breadcrumb row. Buttons, chips and charts do not switch the screen
 * themselves; they call the model, whose changed() signal leads to sync(), which reads the state
 * afresh and updates the widgets. The chart kind lives in the settings and also takes effect
 * through sync(). Charts and breadcrumbs are only set again when the node or path differs, so
 * sync() may run often.
 */
#include "features/spacemap/SpaceMapPage.h"

#include "design/charts/OScanOrb.h"
#include "design/controls/OButton.h"
#include "design/controls/OFocusRing.h"
#include "design/controls/OHeaderBar.h"
#include "design/controls/OLabel.h"
#include "design/controls/OSegmented.h"
#include "design/locale/Localization.h"
#include "design/tokens/AppAppearance.h"
#include "design/tokens/OColor.h"
#include "design/tokens/OFont.h"
#include "domain/ByteCount.h"
#include "features/model/SettingsKeys.h"
#include "features/spacemap/ScanMessagePill.h"
#include "features/spacemap/SpaceMapGlyphs.h"
#include "features/spacemap/SunburstView.h"
#include "features/spacemap/TreemapView.h"
#include "platform/settings/Defaults.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace ovra {

namespace {

const QString vizKey =
    QString::fromUtf8(SettingsKeys::spaceMapViz.name.data(), static_cast<qsizetype>(SettingsKeys::spaceMapViz.name.size()));
const QString vizDefault = QString::fromUtf8(SettingsKeys::spaceMapViz.fallback.data(),
                                             static_cast<qsizetype>(SettingsKeys::spaceMapViz.fallback.size()));

QString pathText(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

// A breadcrumb: symbol and verbatim label in a capsule, tinted when active.
class Chip : public QAbstractButton {
public:
    Chip(const QString& text, const char* icon, bool active, QWidget* parent)
        : QAbstractButton(parent), icon_(icon), active_(active) {
        setText(text);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setAccessibleName(text);
    }
    bool active() const { return active_; }
    // Padding 12, symbol 10, gap 5, text, padding 12: a text 50 wide gives 89. paintEvent() places
    // its parts by the same numbers, so change both together. Rounding up keeps the text from
    // being cut.
    QSize sizeHint() const override {
        const QFontMetricsF fm(OFont::captionEmphasis.font());
        return QSize(static_cast<int>(std::ceil(12 + 10 + 5 + fm.horizontalAdvance(text()) + 12)),
                     static_cast<int>(std::ceil(5 + std::max(10.0, fm.height()) + 5)));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const bool dark = OAppearance::isDark(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset puts the one-pixel border on whole pixels, where it stays sharp,
        // and inside the widget.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const QColor brand = OColor::brand().resolve(dark);
        p.setPen(QPen(active_ ? OColor::brand().opacity(0.35).resolve(dark) : OColor::hairline.resolve(dark), 1));
        p.setBrush(active_ ? OColor::brand().opacity(0.12).resolve(dark) : OColor::surface.opacity(0.6).resolve(dark));
        p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
        const QColor fg = active_ ? brand : OColor::textSecondary.resolve(dark);
        drawSpaceMapGlyph(p, QRectF(12, (height() - 10) / 2.0, 10, 10), icon_, fg);
        p.setFont(OFont::captionEmphasis.font());
        p.setPen(fg);
        // The text starts at 27, after padding, symbol and gap. One extra pixel of width allows
        // for rounding: a chip 89 wide leaves 51 for a text of 50.
        p.drawText(QRectF(12 + 10 + 5, 0, width() - 27 - 12 + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
        OFocusRing::paint(p, *this, QRectF(rect()), -1);
    }

private:
    // The pointer is kept, not the characters, so they must outlive the chip; the callers here
    // pass string literals.
    const char* icon_;
    bool active_;
};

// The breadcrumb separator.
class Separator : public QWidget {
public:
    explicit Separator(QWidget* parent) : QWidget(parent) { setFixedSize(11, 11); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        drawSpaceMapGlyph(p, QRectF(rect()), "chevron.compact.right", OColor::textTertiary.resolve(OAppearance::isDark(this)));
    }
};

// The idle hero's emblem: the brand gradient disc with the rings symbol.
class Emblem : public QWidget {
public:
    explicit Emblem(QWidget* parent) : QWidget(parent) { setFixedSize(88, 88); }

protected:
    void paintEvent(QPaintEvent*) override {
        const bool dark = OAppearance::isDark(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(4, 4, -4, -4);
        p.setPen(Qt::NoPen);
        p.setBrush(OColor::brandGradient(r, dark));
        p.drawRoundedRect(r, 22, 22);
        drawSpaceMapGlyph(p, r.adjusted(20, 20, -20, -20), "circle.hexagongrid.fill", Qt::white);
    }
};

// A fact of the idle hero: a tinted symbol and a caption.
class Fact : public QWidget {
public:
    Fact(const char* icon, QString text, ODynColor tint, QWidget* parent)
        : QWidget(parent), icon_(icon), text_(std::move(text)), tint_(tint) {
        setAccessibleName(text_);
    }
    QSize sizeHint() const override {
        const QFontMetricsF fm(OFont::caption.font());
        // The text begins at 20, after the 14-pixel symbol and a gap of 6, as in paintEvent(). The
        // last 2 are slack, so a text 100 wide gives 122.
        return QSize(static_cast<int>(std::ceil(14 + 6 + fm.horizontalAdvance(text_) + 2)),
                     static_cast<int>(std::ceil(std::max(16.0, fm.height()))));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const bool dark = OAppearance::isDark(this);
        QPainter p(this);
        drawSpaceMapGlyph(p, QRectF(0, (height() - 14) / 2.0, 14, 14), icon_, tint_.resolve(dark));
        p.setFont(OFont::caption.font());
        p.setPen(OColor::textSecondary.resolve(dark));
        p.drawText(QRectF(20, 0, width() - 20, height()), Qt::AlignLeft | Qt::AlignVCenter, text_);
    }

private:
    const char* icon_;
    QString text_;
    ODynColor tint_;
};

// Text is shown literally, so angle brackets are not read as markup. The colour is not set here:
// the label has to be in one of the page's two colour lists for applyColors() to tint it.
QLabel* textLabel(const QString& text, const QFont& font, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setFont(font);
    l->setAlignment(Qt::AlignCenter);
    return l;
}

} // namespace

// Builds the screens once and keeps them; afterwards sync() chooses which is visible. Screens and
// charts made without a parent get one from the stack or layout they are added to. The first
// sync() has to wait until all widgets exist, because it touches the header, the breadcrumbs and
// the charts.
SpaceMapPage::SpaceMapPage(Options options, QWidget* parent) : QWidget(parent), options_(std::move(options)) {
    setObjectName(QStringLiteral("SpaceMapView"));
    // Both options are copied, since showEvent() still reads the arguments from options_.
    model_ = std::make_unique<SpaceMapModel>(options_.scan, options_.model);

    // Header actions: chart kind, choose a folder, scan again.
    actions_ = new QWidget;
    auto* actionRow = new QHBoxLayout(actions_);
    actionRow->setContentsMargins(0, 0, 0, 0);
    actionRow->setSpacing(12);
    // The chart kind: ring or blocks, as icons.
    const auto glyph = [](const char* icon) -> OSegmented::Glyph {
        return [icon](QPainter& p, const QRectF& r, const QColor& c) { drawSpaceMapGlyph(p, r, icon, c); };
    };
    vizPicker_ = new OSegmented(
        {{{}, glyph("circle.hexagongrid"), QStringLiteral("ring")}, {{}, glyph("square.grid.2x2"), QStringLiteral("blocks")}}, -1,
        {.sizing = OSegmented::Sizing::content,
         .height = 30,
         .inset = 2,
         .glyphWidth = 34,
         .glyphSize = 14,
         .knobInset = 2.5,
         .brandGlyph = true},
        actions_);
    vizPicker_->segment(0)->setObjectName(QStringLiteral("vizRing"));
    vizPicker_->segment(1)->setObjectName(QStringLiteral("vizBlocks"));
    // The index follows the order of the list above: 0 is ring, 1 is blocks. sync() uses the same
    // mapping when it selects a segment.
    connect(vizPicker_, &OSegmented::changed, this,
            [this](int i) { setViz(i == 1 ? QStringLiteral("blocks") : QStringLiteral("ring")); });
    actionRow->addWidget(vizPicker_, 0, Qt::AlignVCenter);
    auto* choose = new OButton(oLoc(QStringLiteral("选择文件夹")), OSecondaryButtonStyle{.compact = true}, actions_);
    choose->setObjectName(QStringLiteral("chooseFolder"));
    connect(choose, &QAbstractButton::clicked, this, [this] { model_->chooseFolder(); });
    actionRow->addWidget(choose, 0, Qt::AlignVCenter);
    auto* rescan = new OButton(oLoc(QStringLiteral("重新扫描")),
                               OPrimaryButtonStyle{.enabled = true, .large = false, .compact = true}, actions_);
    rescan->setObjectName(QStringLiteral("rescan"));
    connect(rescan, &QAbstractButton::clicked, this, [this] { model_->scan(); });
    actionRow->addWidget(rescan, 0, Qt::AlignVCenter);

    header_ =
        new OHeaderBar(oLoc(QStringLiteral("空间地图")), oLoc(QStringLiteral("放射环形图 · 逐层钻取 · 只读分析")), actions_);

    // Breadcrumbs.
    auto* crumbScroll = new QScrollArea;
    // Tab walks the breadcrumbs, not the strip that holds them.
    crumbScroll->setFocusPolicy(Qt::NoFocus);
    crumbScroll->setFrameShape(QFrame::NoFrame);
    crumbScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    crumbScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lets the row fill the strip's width, so the stretch at its end can push the chips to the
    // left.
    crumbScroll->setWidgetResizable(true);
    crumbScroll->viewport()->setAutoFillBackground(false);
    crumbScroll->setObjectName(QStringLiteral("breadcrumbs"));
    crumbs_ = new QWidget;
    crumbs_->setAutoFillBackground(false);
    crumbLayout_ = new QHBoxLayout(crumbs_);
    crumbLayout_->setContentsMargins(24, 0, 24, 0);
    crumbLayout_->setSpacing(4);
    crumbScroll->setWidget(crumbs_);
    crumbs_->setAutoFillBackground(false); // setWidget turns it on; the page's canvas shows through
    // A throwaway chip gives the height; only the font counts, not the letter. The 8 is the bottom
    // margin set on the strip further down. With a font 16 high this is 26 + 2 + 8 = 36.
    crumbScroll->setFixedHeight(Chip(QStringLiteral("A"), "folder", false, nullptr).sizeHint().height() + 2 + 8);
    crumbScroll_ = crumbScroll;

    // Idle hero.
    idle_ = new QWidget;
    idle_->setObjectName(QStringLiteral("idleHero"));
    {
        auto* col = new QVBoxLayout(idle_);
        col->setAlignment(Qt::AlignCenter);
        col->setSpacing(14);
        auto* emblem = new Emblem(idle_);
        col->addWidget(emblem, 0, Qt::AlignHCenter);
        auto* title = textLabel(oLoc(QStringLiteral("空间地图")), OFont::title.font(), idle_);
        // Sized for the width it really takes, so the wrapped lines are never cut off.
        auto* subtitle = new OLabel(
            oLoc(QStringLiteral("把文件夹（或整个磁盘）的空间占用画成放射环形图，一眼看清谁在占地方，点击可逐层钻取。")),
            OFont::body.font(), OColor::textSecondary, idle_);
        subtitle->setAlignment(Qt::AlignCenter);
        subtitle->setWordWrap(true);
        subtitle->setMaximumWidth(460);
        primaryLabels_ << title;
        secondaryLabels_ << subtitle;
        col->addWidget(title, 0, Qt::AlignHCenter);
        col->addWidget(subtitle, 0, Qt::AlignHCenter);
        auto* buttons = new QHBoxLayout;
        buttons->setSpacing(12);
        auto* scan = new OButton(oLoc(QStringLiteral("扫描主目录")), OPrimaryButtonStyle{.large = true}, idle_);
        scan->setObjectName(QStringLiteral("heroScan"));
        // Scans the folder the model holds at that time: home at first, unless "--scanpath=" or a
        // choice has set another.
        connect(scan, &QAbstractButton::clicked, this, [this] { model_->scan(); });
        auto* other = new OButton(oLoc(QStringLiteral("选择文件夹")), OSecondaryButtonStyle{}, idle_);
        other->setObjectName(QStringLiteral("heroChoose"));
        connect(other, &QAbstractButton::clicked, this, [this] { model_->chooseFolder(); });
        buttons->addStretch(1);
        buttons->addWidget(scan);
        buttons->addWidget(other);
        buttons->addStretch(1);
        col->addSpacing(6);
        col->addLayout(buttons);
        auto* facts = new QHBoxLayout;
        facts->setSpacing(20);
        facts->addStretch(1);
        facts->addWidget(new Fact("eye", oLoc(QStringLiteral("只读分析 · 不修改任何文件")), OColor::success, idle_));
        facts->addWidget(new Fact("hand.tap", oLoc(QStringLiteral("点击环层钻取 · 点击中心返回")), OColor::textSecondary, idle_));
        facts->addStretch(1);
        col->addSpacing(4);
        col->addLayout(facts);
    }

    // Scanning view.
    scanning_ = new QWidget;
    scanning_->setObjectName(QStringLiteral("scanningView"));
    {
        auto* col = new QVBoxLayout(scanning_);
        col->setAlignment(Qt::AlignCenter);
        col->setSpacing(16);
        orb_ = new OScanOrb(QString::fromStdString(formattedBytes(0)), oLoc(QStringLiteral("正在分析空间")), OColor::ringColors(),
                            260, std::nullopt, scanning_);
        col->addWidget(orb_, 0, Qt::AlignHCenter);
        auto* pill = new ScanMessagePill(scanning_);
        pill->setObjectName(QStringLiteral("scanMessage"));
        // sync() casts this member back to ScanMessagePill, so no other kind of widget may be
        // stored in it.
        pill_ = pill;
        col->addWidget(pill, 0, Qt::AlignHCenter);
        auto* cancel = new OButton(oLoc(QStringLiteral("取消")), OSecondaryButtonStyle{.compact = false}, scanning_);
        cancel->setObjectName(QStringLiteral("cancelScan"));
        connect(cancel, &QAbstractButton::clicked, this, [this] { model_->cancel(); });
        col->addSpacing(4);
        col->addWidget(cancel, 0, Qt::AlignHCenter);
    }

    // Charts.
    auto drillFn = [this](const DiskNode* n) { drill(n); };
    // Both charts get the same drill callback. It goes to the model, and the chart receives its
    // new node from sync(), not from the callback itself.
    sunburst_ = new SunburstView(SunburstView::Actions{.drill = drillFn, .reveal = options_.reveal});
    treemap_ = new TreemapView(
        TreemapView::Actions{.select = drillFn, .reveal = options_.reveal, .preview = [this](const std::filesystem::path& p) {
                                 if (options_.preview) options_.preview(p, this);
                             }});
    // The holder adds a 24-pixel margin round the treemap. The holder, not treemap_, is the page
    // inside charts_, so switching must name the holder.
    treemapHolder_ = new QWidget;
    auto* pad = new QVBoxLayout(treemapHolder_);
    pad->setContentsMargins(24, 24, 24, 24);
    pad->addWidget(treemap_);
    charts_ = new QStackedWidget;
    charts_->addWidget(sunburst_);
    charts_->addWidget(treemapHolder_);

    content_ = new QStackedWidget;
    content_->addWidget(idle_);
    content_->addWidget(scanning_);
    content_->addWidget(charts_);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(header_);
    column->addWidget(crumbScroll_);
    column->addSpacing(0);
    column->addWidget(content_, 1);
    crumbScroll_->setContentsMargins(0, 0, 0, 8);

    connect(model_.get(), &SpaceMapModel::changed, this, [this] { sync(); });
    if (options_.settings)
        connect(options_.settings.get(), &Defaults::changed, this, [this](const QString& key) {
            if (key == vizKey) sync();
        });
    sync();
    applyColors();
}

SpaceMapPage::~SpaceMapPage() = default;

QString SpaceMapPage::viz() const { return options_.settings ? options_.settings->stringValue(vizKey, vizDefault) : vizDefault; }

void SpaceMapPage::setViz(const QString& value) {
    if (options_.settings) options_.settings->setValue(vizKey, value); // emits changed, which switches the chart
    // With no settings store no signal comes, and the picker still has to be set to the kind in
    // use.
    sync();
}

QWidget* SpaceMapPage::content() const { return content_->currentWidget(); }

QList<QAbstractButton*> SpaceMapPage::chips() const { return chipList_; }

// The model refuses null, files and empty folders; it then emits nothing and the page stays as it
// is.
void SpaceMapPage::drill(const DiskNode* node) { model_->drill(node); }

// Three states are tested in order: scanning, no tree, tree. Scanning comes first because the root
// is null then as well and would look idle. The model is only read here, so this can be called at
// any time once the page is built.
void SpaceMapPage::sync() {
    const auto& m = *model_;
    const auto current = m.current();
    const bool showing = !m.isScanning() && current;

    if (auto* sub = header_->subtitleLabel()) {
        sub->setText(m.isScanning() ? oLoc(QStringLiteral("正在分析空间"))
                     : current      ? pathText(m.scanRoot())
                                    : oLoc(QStringLiteral("放射环形图 · 逐层钻取 · 只读分析")));
    }
    actions_->setVisible(showing);
    crumbScroll_->setVisible(showing);

    if (m.isScanning()) {
        content_->setCurrentWidget(scanning_);
        orb_->setValue(QString::fromStdString(formattedBytes(m.scannedBytes())));
        // Until the scanner sends its first message, the folder's path stands in.
        static_cast<ScanMessagePill*>(pill_)->setText(m.scanMessage().isEmpty() ? pathText(m.scanRoot()) : m.scanMessage());
        return;
    }
    if (!current) {
        content_->setCurrentWidget(idle_);
        // The charts must let go of the old tree here, since the model no longer has it.
        sunburst_->setNode(nullptr, {});
        treemap_->setNode(nullptr);
        return;
    }
    const bool blocks = viz() == QStringLiteral("blocks");
    vizPicker_->setSelected(blocks ? 1 : 0);
    content_->setCurrentWidget(charts_);
    // Only the chart on view gets the node; the other catches up when it is chosen. Comparing
    // nodes first avoids setting a chart again for a change that does not concern it.
    if (blocks) {
        charts_->setCurrentWidget(treemapHolder_);
        if (treemap_->node() != current) treemap_->setNode(current);
    } else {
        charts_->setCurrentWidget(sunburst_);
        std::function<void()> up;
        // An empty function means there is no way up. With one folder drilled into, up() calls
        // pop(-1) and the root is shown again.
        if (!m.stack().empty()) up = [this] { model_->up(); };
        // The node alone is not enough: the sunburst also has to be set again when the way up
        // appears or goes.
        if (sunburst_->node() != current || sunburst_->canGoUp() != static_cast<bool>(up)) sunburst_->setNode(current, up);
    }
    rebuildChips();
}

// Compares the scan root and the ids along the path with those last shown and stops when they are
// equal. A sync for another reason, such as a change of chart, then does not replace chips under
// the mouse or the keyboard focus.
void SpaceMapPage::rebuildChips() {
    const auto& m = *model_;
    std::vector<std::string> ids{m.scanRoot().string()};
    if (m.root()) ids.push_back(m.root()->id.text());
    for (const auto& n : m.stack()) ids.push_back(n->id.text());
    if (ids == shownPath_) return;
    shownPath_ = ids;

    // A chip may be rebuilding the row from its own click: old ones go once the event returns.
    while (auto* item = crumbLayout_->takeAt(0)) {
        // The stretch at the end has no widget. Chips and separators are hidden at once because
        // deleteLater() leaves them in place until the event loop runs, and they would show beside
        // the new ones. Deleting the layout item does not delete its widget.
        if (auto* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    chipList_.clear();
    auto rootName = QString::fromStdString(m.scanRoot().filename().string());
    // "/a/b/" has an empty filename, while its parent "/a/b" gives "b". The root "/" is left out,
    // as it has no name to find, and gets the word for disk below.
    if (rootName.isEmpty() && m.scanRoot().has_parent_path() && m.scanRoot() != m.scanRoot().root_path())
        rootName = QString::fromStdString(m.scanRoot().parent_path().filename().string()); // a trailing slash
    if (rootName.isEmpty()) rootName = oLoc(QStringLiteral("磁盘"));
    auto* top = new Chip(rootName, "internaldrive", m.stack().empty(), crumbs_);
    connect(top, &QAbstractButton::clicked, this, [this] { model_->pop(-1); });
    crumbLayout_->addWidget(top);
    chipList_ << top;
    for (std::size_t i = 0; i < m.stack().size(); ++i) {
        crumbLayout_->addWidget(new Separator(crumbs_));
        auto* chip = new Chip(QString::fromStdString(m.stack()[i]->name), "folder", i + 1 == m.stack().size(), crumbs_);
        // pop(i) keeps i + 1 folders, so a click on the second of three (i = 1) leaves two. The
        // handler holds an index, not a node, so it stays right after a new scan with the same
        // path.
        connect(chip, &QAbstractButton::clicked, this, [this, i] { model_->pop(static_cast<int>(i)); });
        crumbLayout_->addWidget(chip);
        chipList_ << chip;
    }
    crumbLayout_->addStretch(1);
    applyColors();
}

// The test is made each time the page is shown, so after a cancelled scan, which leaves no tree,
// "--autoscan" starts another one on the next show.
void SpaceMapPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    applyColors();
    // "--autoscan": scan when the page comes on screen with neither a tree nor a running scan.
    if (options_.model.arguments.contains(QStringLiteral("--autoscan")) && !model_->root() && !model_->isScanning())
        model_->scan();
}

void SpaceMapPage::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) applyColors();
    QWidget::changeEvent(event);
}

void SpaceMapPage::paintEvent(QPaintEvent*) { applyColors(); }

// These labels keep the colour they are given, so it has to be set again for each scheme. Chips,
// separators and facts need no entry here, as they resolve theirs in paintEvent().
void SpaceMapPage::applyColors() {
    const bool dark = OAppearance::isDark(this);
    for (auto* l : primaryLabels_) OLabel::tint(l, OColor::textPrimary.resolve(dark));
    for (auto* l : secondaryLabels_) OLabel::tint(l, OColor::textSecondary.resolve(dark));
}

} // namespace ovra
