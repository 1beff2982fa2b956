/*
 * Builds the tray drop-downs: a panel for one metric, an overview panel of cards, and the painted
 * card itself. Header and footer are made once in a panel's constructor; on each model signal
 * refresh() swaps the chip label and the whole body, which free helpers assemble from the live
 * snapshot and the model's histories, or shows a spinner while there is no snapshot. Because body
 * widgets last only until the next refresh, animation state sits in the panel's PanelMotion under
 * text keys: a refresh hands it the new targets, builds the widgets that read it, then kicks the
 * ticker.
 */
#include "features/menubar/MenuPanels.h"

#include "common/Format.h"
#include "design/AppAppearance.h"
#include "design/OBrandMark.h"
#include "design/OButton.h"
#include "design/OColor.h"
#include "design/ODiskBar.h"
#include "design/OFont.h"
#include "design/OFrameClock.h"
#include "design/OLineChart.h"
#include "design/OMiniRing.h"
#include "design/OPaint.h"
#include "design/OSegmentBar.h"
#include "design/OSpinner.h"
#include "design/core/Localization.h"
#include "domain/ByteCount.h"
#include "features/menubar/GlyphSymbols.h"
#include "features/menubar/MenuBarTexts.h"
#include "features/menubar/PanelMotion.h"
#include "features/menubar/PanelWidgets.h"
#include "features/model/AppModel.h"

#include <QFontMetricsF>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace ovra {

namespace {

using namespace PanelData;

QString qs(const std::string& s) { return QString::fromStdString(s); }
// The lookup keys are the Chinese interface texts themselves, written as UTF-8 literals, so the
// bytes have to be decoded as UTF-8 before the lookup.
QString loc(const char* key) { return oLoc(QString::fromUtf8(key)); }

// `font` made smaller, down to `minScale` of its size, until `text` fits `width`; what still
// does not fit is cut by the caller.
QFont shrunkToFit(QFont font, const QString& text, double width, double minScale) {
    const double needed = QFontMetricsF(font).horizontalAdvance(text);
    // The second test matters for a width of zero or less: an empty text would otherwise reach the
    // division below with nothing to divide by.
    if (needed <= width || needed <= 0) return font;
    // For a width of 58 and a minimum of 0.6, a text 87 wide gets the scale 58 / 87 = 0.67 and
    // fits. One 116 wide would need 0.5, is held at 0.6, and still takes about 70, so the caller
    // has to elide it.
    const double scale = std::max(minScale, width / needed);
    // A QFont set in pixels reports a point size of -1, so the unit in use must be found first.
    // The pixel size is a whole number: it is rounded down to stay within the width and kept at 1
    // or more.
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * scale);
    else
        font.setPixelSize(std::max(1, static_cast<int>(std::floor(font.pixelSize() * scale))));
    return font;
}
QFont tf(const OFontToken& t) { return t.font(); }
QFont sysFont(double size, QFont::Weight w, bool rounded = false, bool mono = false) {
    return OFontToken{size, w, rounded ? OFontDesign::rounded : OFontDesign::standard, mono}.font();
}

PanelLabel* text(const QString& s, const QFont& f, ODynColor c, PanelLabel::Options o = {}) { return new PanelLabel(s, f, c, o); }

// Makes a bare holder with a horizontal layout and gives back both, the holder through the
// reference. Widgets added to the layout become the holder's children, but the holder has no
// parent of its own until the caller puts it into another layout, so each holder must end up in
// one. Margins are zeroed because the style's default margins would add up with every level of
// nesting.
QHBoxLayout* hrow(QWidget*& holder, int spacing) {
    holder = new QWidget;
    auto* l = new QHBoxLayout(holder);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(spacing);
    return l;
}

// The vertical counterpart of hrow, with the same ownership rule for the holder.
QVBoxLayout* vcol(QWidget*& holder, int spacing) {
    holder = new QWidget;
    auto* l = new QVBoxLayout(holder);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(spacing);
    return l;
}

QWidget* metricChip(const QString& label, const QString& value) {
    QWidget* w;
    auto* l = vcol(w, 1);
    l->addWidget(text(label, tf(OFont::caption), OColor::textTertiary, {.minScale = 0.85}));
    l->addWidget(text(value, tf(OFont::captionEmphasis), OColor::textPrimary));
    // Expanding makes the chips of one row share its width. A caller that wants a chip at its
    // natural width has to set the policy again, as cpuContent does for the uptime.
    w->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return w;
}

QWidget* rateColumn(const char* symbol, ODynColor tint, const QString& label, double rate) {
    QWidget* w;
    auto* l = vcol(w, 2);
    QWidget* head;
    auto* h = hrow(head, 4);
    h->addWidget(new PanelSymbol(symbol, tint, {.size = 11}));
    h->addWidget(text(label, tf(OFont::caption), OColor::textSecondary));
    h->addStretch();
    l->addWidget(head);
    l->addWidget(text(qs(formattedRate(rate)), tf(OFont::monoLarge), OColor::textPrimary));
    return w;
}

// Incoming and outgoing rates side by side: incoming in the fourth ring colour, outgoing in the first.
struct RateFigure {
    const char* symbol;
    QString label;
    double bytesPerSecond;
};
QWidget* ratePair(const RateFigure& in, const RateFigure& out) {
    QWidget* w;
    auto* r = hrow(w, 24);
    r->addWidget(rateColumn(in.symbol, OColor::ring(3), in.label, in.bytesPerSecond));
    r->addWidget(rateColumn(out.symbol, OColor::ring(0), out.label, out.bytesPerSecond));
    r->addStretch();
    return w;
}

// A download line over an upload line, each in its direction's colour.
void addDownUpLines(QVBoxLayout* column, const std::string& down, const std::string& up, PanelLabel::Options options = {}) {
    column->addWidget(text(qs("↓ " + down), tf(OFont::microMono), OColor::ring(3), options));
    column->addWidget(text(qs("↑ " + up), tf(OFont::microMono), OColor::ring(0), options));
}

// Rings are square and fixed in size, so layouts cannot stretch them; a fractional size is cut to
// whole points. `centre` may be null for a ring without a label.
QWidget* ring(double fraction, ODynColors colors, OMiniRing::Options options, QWidget* centre) {
    auto* r = new OMiniRing(fraction, std::move(colors), options, centre);
    r->setFixedSize(static_cast<int>(options.size), static_cast<int>(options.size));
    return r;
}

// Wraps the text formatter of the same name in a label. The overloads differ in their arguments: a
// call without a font size, as in gpuContent, reaches the PanelData function and yields a string,
// not a widget.
QWidget* ringCenterLabel(double fraction, double size, const std::string& suffix) {
    return text(qs(PanelData::ringCenterLabel(fraction, suffix)), sysFont(size, QFont::Bold, true), OColor::textPrimary,
                {.align = Qt::AlignCenter});
}

// A ring's stroke is centred on its edge, so half of it lies outside the ring's box: the holder
// keeps that half inside the panel's column instead of cut by its edge.
QWidget* insetRing(QWidget* ring, double stroke) {
    auto* holder = new QWidget;
    auto* row = new QHBoxLayout(holder);
    // Rounded up so that a fractional half is still covered: a stroke of 7 gives 3.5 and so an
    // inset of 4, which makes the holder of a 60 point ring 68 points wide and high.
    const int inset = static_cast<int>(std::ceil(stroke / 2));
    row->setContentsMargins(inset, inset, inset, inset);
    row->addWidget(ring);
    return holder;
}

// The panel's main gauge. Without a figure (`known` false) the ring stays empty around "—".
QWidget* ringGauge(double fraction, bool known = true) {
    constexpr double side = 60, stroke = 7;
    // The dash keeps a missing reading apart from a real 0 %, which would draw the same empty
    // ring.
    QWidget* centre = known ? ringCenterLabel(fraction, 15, "%")
                            : text(QStringLiteral("—"), sysFont(15, QFont::Bold, true), OColor::textTertiary, {.align = Qt::AlignCenter});
    return insetRing(ring(known ? fraction : 0, OColor::ringColors(), {.size = side, .lineWidth = stroke}, centre), stroke);
}

QWidget* chart(const std::vector<double>& values, ODynColors colors, OLineChart::Options options, int height) {
    auto* c = new OLineChart(values, std::move(colors), options);
    c->setFixedHeight(height);
    return c;
}

// Two rate lines over one scale: the first filled, the second a plain line on top.
class DualChart : public QWidget {
public:
    DualChart(const RateChart& data) {
        // Both charts are children of this widget, and siblings stack in order of creation: the
        // filled line has to be made first, or its fill would cover the plain one.
        first_ = new OLineChart(data.first, {OColor::ring(3), OColor::ring(2)}, {.fill = true}, {}, this);
        second_ = new OLineChart(data.second, {OColor::ring(0), OColor::ring(1)}, {}, {}, this);
        setFixedHeight(48);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    // There is no layout here, since a layout would set the charts next to each other. Both get
    // the full rectangle on every resize, which keeps their lines on the same axes.
    void resizeEvent(QResizeEvent*) override {
        first_->setGeometry(rect());
        second_->setGeometry(rect());
    }

private:
    OLineChart* first_;
    OLineChart* second_;
};

// A capsule chip of a colour: symbol and text on the colour at 12 %.
class ThermalChipView : public QWidget {
public:
    explicit ThermalChipView(const ThermalChip& chip) : chip_(chip) {
        const QFontMetricsF fm(tf(OFont::captionEmphasis));
        // From left to right: 8 padding, 12 symbol, 4 gap, the text, 8 padding. A text 30 wide
        // gives 62. The paint code uses the same figures, with the symbol at 8 and the text from
        // 24, so a change here must be repeated there.
        setFixedSize(static_cast<int>(std::ceil(8 + 12 + 4 + fm.horizontalAdvance(loc(chip.text)) + 8)),
                     static_cast<int>(std::ceil(fm.height() + 8)));
        setAccessibleName(loc(chip.text));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Colours are resolved at paint time and not stored, so a repaint after a switch between
        // light and dark picks up the right one.
        const QColor c = chip_.color.resolve(OAppearance::isDark(this));
        QColor bg = c;
        bg.setAlphaF(0.12f);
        p.setPen(Qt::NoPen);
        p.setBrush(bg);
        p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        GlyphSymbols::draw(p, QRectF(8, (height() - 12) / 2.0, 12, 12), chip_.symbol, c);
        p.setFont(tf(OFont::captionEmphasis));
        p.setPen(c);
        p.drawText(QRectF(24, 0, width() - 24, height()), Qt::AlignLeft | Qt::AlignVCenter, loc(chip_.text));
    }

private:
    ThermalChip chip_;
};

// Stands for a figure that is not there, so that it is not read as zero.
const QString kDash = QStringLiteral("—");

QWidget* legendRow(const QString& label, std::optional<std::int64_t> bytes, ODynColor colour) {
    QWidget* w;
    auto* l = hrow(w, 8);
    // A bar of equal width and height, filled to the end, serves as the colour dot of the legend.
    auto* dot = new PanelBar(1, {.height = 7, .minFill = 7, .track = colour, .fill = {colour}, .width = 7});
    l->addWidget(dot);
    l->addWidget(text(label, tf(OFont::caption), OColor::textSecondary));
    l->addStretch();
    l->addWidget(text(bytes ? qs(formattedMemory(*bytes)) : kDash, tf(OFont::mono), OColor::textPrimary));
    return w;
}

// Made once in each panel's constructor and not touched by refresh(), so a button being pressed is
// not replaced under the pointer.
QWidget* footer(const PanelActions& actions) {
    QWidget* w;
    auto* l = hrow(w, 8);
    auto* open = new OButton(loc("打开监视器"), OPrimaryButtonStyle{.enabled = true, .large = false, .compact = true});
    open->setObjectName(QStringLiteral("openMonitor"));
    open->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The callback is copied into the handler, which therefore does not depend on `actions`
    // staying alive. An empty std::function throws when called, hence the test.
    QObject::connect(open, &QAbstractButton::clicked, open, [f = actions.openMonitor] {
        if (f) f();
    });
    auto* quit = new SymbolButton("power");
    quit->setObjectName(QStringLiteral("quit"));
    quit->setAccessibleName(loc("退出 Ovra"));
    QObject::connect(quit, &QAbstractButton::clicked, quit, [f = actions.quit] {
        if (f) f();
    });
    l->addWidget(open, 1);
    l->addWidget(quit);
    return w;
}

// Puts a fresh label with the machine's chip name in the place of `old` (hidden without one).
QWidget* replaceChip(QWidget* old, const AppModel& model) {
    const auto& machine = model.machineInfo();
    auto* next = text(machine ? qs(machine->chip) : QString(), tf(OFont::caption), OColor::textTertiary);
    next->setVisible(machine.has_value());
    // replaceWidget() hands back the layout item of the old label, which now belongs to the caller
    // and has to be deleted. This does not delete the label itself; that follows below. `old` must
    // already sit in a widget's layout, so the constructors add the first chip before they call
    // refresh().
    delete old->parentWidget()->layout()->replaceWidget(old, next);
    old->deleteLater();
    return next;
}

QWidget* spinnerRow(int padding) {
    QWidget* w;
    auto* l = hrow(w, 0);
    l->setContentsMargins(0, padding, 0, padding);
    l->addStretch();
    auto* s = new OSpinner({.size = 16, .lineWidth = 2.5});
    s->setObjectName(QStringLiteral("loading"));
    l->addWidget(s);
    l->addStretch();
    return w;
}

// Sensor and fan rows: name, bar, value.
QWidget* sensorRow(const TempReading& r) {
    QWidget* w;
    auto* l = hrow(w, 8);
    auto* name = text(qs(sensorDisplayName(r.name)), tf(OFont::caption), OColor::textSecondary, {.elide = Qt::ElideMiddle});
    // Name and value have fixed widths so that the bars of all rows start and end at the same
    // place. Of the 296 points between the panel's margins, 128 + 34 and two gaps of 8 are taken,
    // which leaves 118 for the bar when no scroll bar needs room.
    name->setFixedWidth(128);
    // The row shows a display name that may also be elided; the tooltip keeps the sensor's raw
    // name within reach.
    name->setToolTip(qs(r.name));
    l->addWidget(name);
    l->addWidget(new PanelBar(sensorBarFraction(r.celsius), {.height = 5,
                                                             .minFill = 4,
                                                             .track = OColor::surfaceAlt,
                                                             .fill = {OColor::accentTeal, OColor::warning, OColor::danger}}),
                 1);
    auto* value = text(qs(sensorDegrees(r.celsius)), tf(OFont::microMono), temperatureColor(r.celsius),
                       {.align = Qt::AlignRight | Qt::AlignVCenter});
    value->setFixedWidth(34);
    l->addWidget(value);
    return w;
}

QWidget* fanRow(const FanInfo& f) {
    QWidget* w;
    auto* l = hrow(w, 8);
    l->addWidget(new PanelSymbol("fan.fill", OColor::accentTeal, {.size = 10, .frameWidth = 14}));
    // The shown number is one above the id: the fan with id 0 reads as fan 1.
    auto* name = text(oLocF(QStringLiteral("风扇 %d"), {f.id + 1}), tf(OFont::caption), OColor::textSecondary);
    // As in sensorRow, fixed columns line up the bars: 14 + 60 + 58 and three gaps of 8 leave 140
    // of 296 points.
    name->setFixedWidth(60);
    l->addWidget(name);
    l->addWidget(
        new PanelBar(
            f.fraction(),
            {.height = 5, .minFill = 4, .track = OColor::surfaceAlt, .fill = {OColor::accentTeal}, .marker = f.targetFraction()}),
        1);
    auto* rpm = text(oLocF(QStringLiteral("%d 转"), {f.rpm}), tf(OFont::microMono), OColor::textPrimary,
                     {.align = Qt::AlignRight | Qt::AlignVCenter});
    rpm->setFixedWidth(58);
    l->addWidget(rpm);
    // An empty tooltip is no tooltip, so a fan without a target shows nothing on hover.
    w->setToolTip(f.target ? oLocF(QStringLiteral("目标 %d"), {*f.target}) : QString());
    return w;
}

QWidget* interfaceRow(const NetworkInterfaceInfo& i) {
    QWidget* w;
    auto* l = hrow(w, 8);
    l->addWidget(new PanelSymbol(interfaceSymbol(i.type), OColor::accentTeal, {.size = 12, .frameWidth = 18}));
    QWidget* names;
    auto* n = vcol(names, 0);
    n->addWidget(text(qs(i.displayName), tf(OFont::caption), OColor::textPrimary, {.elide = Qt::ElideRight}));
    if (const auto address = interfaceAddress(i))
        n->addWidget(text(qs(*address), tf(OFont::captionMono), OColor::textTertiary, {.elide = Qt::ElideMiddle}));
    // The names take all spare width and are elided when short of it, so the rates keep their full
    // text at the right edge.
    l->addWidget(names, 1);
    l->addSpacing(8);
    QWidget* rates;
    addDownUpLines(vcol(rates, 0), compactRate(i.downBytesPerSec), compactRate(i.upBytesPerSec),
                   {.align = Qt::AlignRight | Qt::AlignVCenter});
    l->addWidget(rates);
    return w;
}

// The "SMART" capsule of a healthy internal drive.
class SmartBadge : public QWidget {
public:
    SmartBadge() {
        // The same font must be used here and in paintEvent, as the capsule's fixed size is
        // measured from it: 4 points on each side of the text.
        const QFontMetricsF fm(sysFont(8, QFont::Bold));
        setFixedSize(static_cast<int>(std::ceil(fm.horizontalAdvance(QStringLiteral("SMART")) + 8)),
                     static_cast<int>(std::ceil(fm.height() + 3)));
        setObjectName(QStringLiteral("smartBadge"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor c = OColor::success.resolve(OAppearance::isDark(this));
        QColor bg = c;
        bg.setAlphaF(0.14f);
        p.setPen(Qt::NoPen);
        p.setBrush(bg);
        p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        p.setFont(sysFont(8, QFont::Bold));
        p.setPen(c);
        p.drawText(rect(), Qt::AlignCenter, QStringLiteral("SMART"));
    }
};

QWidget* volumeRow(const StorageHealth& v) {
    QWidget* w;
    auto* l = vcol(w, 3);
    QWidget* head;
    auto* h = hrow(head, 8);
    h->addWidget(new PanelSymbol(v.isInternal ? "internaldrive.fill" : "externaldrive.fill", OColor::accentTeal, {.size = 10}));
    // The name is the part of this line that gives way: it is elided in the middle, which keeps
    // both its beginning and its end readable, while the badge and the free space stay whole.
    h->addWidget(text(qs(v.name), tf(OFont::captionEmphasis), OColor::textPrimary, {.elide = Qt::ElideMiddle}), 1);
    if (smartBadge(v)) h->addWidget(new SmartBadge);
    h->addStretch();
    h->addWidget(
        text(oLocF(QStringLiteral("%@ 可用"), {formattedBytes(v.freeBytes)}), tf(OFont::microMono), OColor::textSecondary));
    l->addWidget(head);
    l->addWidget(
        new PanelBar(v.usedFraction(), {.height = 6, .minFill = 4, .track = OColor::surfaceAlt, .fill = OColor::metricDisk()}));
    return w;
}

// Hands the row's layout back through `layout`, so that the constructors can append the chip
// label. It lands after the stretch and thus at the right edge.
QWidget* header(QHBoxLayout*& layout, QWidget* lead, const QString& title) {
    QWidget* w;
    layout = hrow(w, 8);
    layout->addWidget(lead);
    layout->addWidget(text(title, oHeadline().resolved(), OColor::textPrimary));
    layout->addStretch();
    return w;
}

// Swaps the panel's body for `next`, which the column then owns. `body` is the panel's own pointer
// and is null before the first call; `next` must not be null.
void replaceBody(QVBoxLayout* column, QWidget*& body, QWidget* next, int index) {
    if (body) {
        // The old body leaves the layout before the insertion, so `index` counts the remaining
        // items. With header, divider and footer left, index 1 puts the new body right below the
        // header.
        column->removeWidget(body);
        // Deletion waits for the event loop, so a refresh that is triggered from within one of the
        // body's own widgets does not destroy it while its code still runs.
        body->deleteLater();
    }
    body = next;
    column->insertWidget(index, body);
}

} // namespace

MenuMetricPanel::MenuMetricPanel(AppModel& model, MenuMetric metric, PanelActions actions, QWidget* parent)
    : QWidget(parent), model_(model), metric_(metric), actions_(std::move(actions)), motion_(std::make_unique<PanelMotion>()) {
    setObjectName(QStringLiteral("menuMetricPanel"));
    // The ticker asks the motion state whether something still moves. It is created before
    // refresh(), which kicks it.
    ticker_ = new OTicker(this, [this] { return motion_->animating(OFrameClock::now()); });
    setFixedWidth(panelWidth);
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(12, 12, 12, 12);
    column_->setSpacing(12);
    QHBoxLayout* head = nullptr;
    column_->addWidget(header(head, new PanelTile(MenuMetricInfo::symbol(metric), MenuMetricInfo::colors(metric), 28),
                              loc(MenuMetricInfo::title(metric))));
    // An empty placeholder: refresh() replaces it through its parent's layout, so it must be in
    // the header row by then.
    chip_ = text({}, tf(OFont::caption), OColor::textTertiary);
    head->addWidget(chip_);
    column_->addWidget(panelDivider(2));
    column_->addWidget(footer(actions_));
    // Fills the panel at once, from whatever the model holds now; without this call the column
    // would have no body until the first signal.
    refresh();
    connect(&model_, &AppModel::metricsChanged, this, &MenuMetricPanel::refresh);
    connect(&model_, &AppModel::detailChanged, this, &MenuMetricPanel::refresh);
}

// Defined here because destroying motion_ needs the complete PanelMotion type. Members are
// destroyed before the QWidget base deletes the children, so a child's destructor must not use its
// pointer to the motion state.
MenuMetricPanel::~MenuMetricPanel() = default;

// Rebuilds chip and body from scratch, whatever has changed. Nothing kept in a body widget
// survives this, so state that should outlast a refresh belongs in the panel or its motion object.
void MenuMetricPanel::refresh() {
    chip_ = replaceChip(chip_, model_);
    const auto& snapshot = model_.liveSnapshot();
    replaceBody(column_, body_, snapshot ? content(*snapshot) : spinnerRow(0), 1);
    // Kicked after the body is built, since building it may have set a new target for a rolling
    // figure.
    ticker_->kick();
}

// A large temperature: its label over the rounded figure, which rolls its digits to a new value.
QWidget* MenuMetricPanel::tempHero(const QString& label, double celsius) {
    QWidget* w;
    auto* l = vcol(w, 2);
    l->addWidget(text(label, tf(OFont::caption), OColor::textSecondary, {.minScale = 0.85}));
    const QString figure = qs(heroDegrees(celsius));
    // The label doubles as the key under which the motion state finds the previous figure after
    // the widgets were replaced. Two large figures of one panel must therefore have different
    // labels, or they would share one state.
    const std::string key = label.toStdString();
    // The target is set before the widget that displays it is made. The figure is the formatted
    // text, so a change in the reading that leaves this text the same gives the same target.
    motion_->setFigure(key, figure, OFrameClock::now());
    l->addWidget(new RollingFigure(motion_.get(), key, figure, tf(OFont::monoLarge), temperatureColor(celsius)));
    return w;
}

QWidget* MenuMetricPanel::content(const SystemSnapshot& s) {
    switch (metric_) {
    case MenuMetric::cpu: return cpuContent(s);
    case MenuMetric::memory: return memoryContent(s);
    case MenuMetric::network: return networkContent(s);
    case MenuMetric::temperature: return temperatureContent(s);
    case MenuMetric::disk: return diskContent(s);
    case MenuMetric::gpu: return gpuContent(s);
    }
    // Reached only by a value outside the listed metrics. It is an empty widget and not null
    // because replaceBody inserts whatever it gets.
    return new QWidget;
}

// Stacks the processor body from top to bottom. Readings that may be missing, such as the
// temperature, the cluster frequencies and the GPU load, leave their widget out instead of showing
// zero; the uptime keeps its place with a dash.
QWidget* MenuMetricPanel::cpuContent(const SystemSnapshot& s) {
    QWidget* body;
    auto* col = vcol(body, 12);
    // Head: the load ring, the shares, the load averages and the temperature.
    QWidget* head;
    auto* h = hrow(head, 12);
    h->addWidget(ringGauge(s.cpuUsage));
    QWidget* chips;
    auto* c = vcol(chips, 8);
    QWidget* row1;
    auto* r1 = hrow(row1, 16);
    r1->addWidget(metricChip(loc("用户"), qs(sharePercent(s.cpuUser))));
    r1->addWidget(metricChip(loc("系统"), qs(sharePercent(s.cpuSystem))));
    QWidget* row2;
    auto* r2 = hrow(row2, 16);
    r2->addWidget(metricChip(loc("平均负载"), qs(loadAverages(s))));
    if (s.cpuTemp) r2->addWidget(metricChip(loc("温度"), qs(MenuBarTexts::printfWhole(*s.cpuTemp, "°C"))));
    c->addWidget(row1);
    c->addWidget(row2);
    h->addWidget(chips, 1);
    col->addWidget(head);
    // Cluster frequencies.
    if (model_.cpuFreqP() || model_.cpuFreqE()) {
        QWidget* freq;
        auto* f = hrow(freq, 16);
        if (const auto p = model_.cpuFreqP()) f->addWidget(metricChip(loc("性能核频率"), qs(freqText(*p))));
        if (const auto e = model_.cpuFreqE()) f->addWidget(metricChip(loc("能效核频率"), qs(freqText(*e))));
        f->addStretch();
        freq->setObjectName(QStringLiteral("freqLine"));
        col->addWidget(freq);
    }
    // Per-core rings.
    if (!s.perCore.empty()) {
        col->addWidget(panelDivider(1));
        const auto grid = coreGrid(s.perCore, model_.machineInfo());
        auto* cores = new QWidget;
        cores->setObjectName(QStringLiteral("perCoreRings"));
        cores->setAccessibleName(loc("每核心占用"));
        cores->setAccessibleDescription(qs(grid.accessibilityValue));
        auto* g = new QGridLayout(cores);
        g->setContentsMargins(0, 0, 0, 0);
        g->setHorizontalSpacing(4);
        g->setVerticalSpacing(8);
        // Cells fill the grid row by row: with 4 columns, core 5 goes to row 5 / 4 = 1 and column
        // 5 % 4 = 1. This needs at least one column, which coreGrid has to supply whenever perCore
        // is not empty.
        for (int i = 0; i < static_cast<int>(s.perCore.size()); ++i) {
            QWidget* cell;
            auto* cl = vcol(cell, 2);
            cl->addWidget(ring(s.perCore[i], OColor::gauge(s.perCore[i]), {.size = 28, .lineWidth = 3.5}, nullptr), 0,
                          Qt::AlignHCenter);
            QWidget* cap;
            auto* cr = hrow(cap, 2);
            cr->addStretch();
            // The dots may be absent altogether, but if there are some, the list must hold one
            // entry for each core, as it is read with the core's own index.
            if (!grid.performanceDots.empty() && grid.performanceDots[i])
                cr->addWidget(new PanelBar(1, {.height = 3,
                                               .minFill = 3,
                                               .track = OColor::metricCPU().front(),
                                               .fill = {OColor::metricCPU().front()},
                                               .width = 3}));
            cr->addWidget(text(QString::number(i), sysFont(8, QFont::Medium), OColor::textTertiary));
            cr->addStretch();
            cl->addWidget(cap);
            g->addWidget(cell, i / grid.columns, i % grid.columns);
        }
        // Equal stretch gives all columns the same width, also when the cores do not fill the last
        // row.
        for (int k = 0; k < grid.columns; ++k) {
            g->setColumnMinimumWidth(k, 10);
            g->setColumnStretch(k, 1);
        }
        col->addWidget(cores);
        if (!grid.caption.empty()) col->addWidget(text(qs(grid.caption), tf(OFont::caption), OColor::textTertiary));
    }
    col->addWidget(panelDivider(1));
    // GPU load and uptime.
    QWidget* gpuRow;
    auto* gr = hrow(gpuRow, 12);
    if (s.gpuUsage) {
        QWidget* seg;
        auto* sl = hrow(seg, 8);
        sl->addWidget(
            ring(*s.gpuUsage, OColor::gpuGauge(*s.gpuUsage), {.size = 34, .lineWidth = 4}, ringCenterLabel(*s.gpuUsage, 10, "")));
        sl->addWidget(text(QStringLiteral("GPU"), tf(OFont::caption), OColor::textSecondary));
        seg->setObjectName(QStringLiteral("gpuSegment"));
        gr->addWidget(seg);
    }
    gr->addStretch();
    // The uptime of this very sample, so it follows the clock (and the interface language).
    auto* uptime = metricChip(loc("已运行"), s.uptime ? qs(LiveMetricsSampler::formatUptime(*s.uptime)) : kDash);
    uptime->setObjectName(QStringLiteral("uptimeChip"));
    // metricChip's Expanding policy would let the chip compete with the stretch before it.
    // Preferred keeps it at the right edge, and the minimum width taken from its own size hint
    // keeps the text from being squeezed.
    uptime->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    uptime->setMinimumWidth(uptime->sizeHint().width());
    gr->addWidget(uptime);
    col->addWidget(gpuRow);
    auto* history = chart(model_.cpuHistory(), OColor::ringColors(), {.fill = true, .dot = true}, 40);
    history->setAccessibleName(loc("处理器占用历史曲线"));
    col->addWidget(history);
    col->addWidget(new ProcessList(processRows(model_.topByCPU(), ProcKind::cpu), ProcKind::cpu));
    return body;
}

// Stacks the memory body: pressure ring and usage ring, the segment bar with its legend, paging,
// swap if there is any, and the process list.
QWidget* MenuMetricPanel::memoryContent(const SystemSnapshot& s) {
    QWidget* body;
    auto* col = vcol(body, 12);
    QWidget* head;
    auto* h = hrow(head, 16);
    QWidget* centre;
    auto* cc = vcol(centre, 0);
    // The temporary string lives until the end of this full expression, so its c_str() is valid
    // for the lookup. The result is used twice, as the ring's text and as its accessible
    // description.
    const QString level = loc(s.memoryPressureLabel().c_str());
    cc->addWidget(text(level, sysFont(10, QFont::Bold), OColor::textPrimary, {.align = Qt::AlignCenter, .minScale = 0.5}));
    // A long translation ("プレッシャー") shrinks to the centre's width rather than being cut.
    cc->addWidget(
        text(loc("压力"), sysFont(8, QFont::Normal), OColor::textTertiary, {.align = Qt::AlignCenter, .minScale = 0.5}));
    // Sized to lie within the ring: 62 across with a stroke of 7 leaves 55 clear inside, and the
    // diagonal of 44 by 30 is about 53. The fixed width is also what the labels shrink against.
    centre->setFixedSize(44, 30);
    auto* pressure = ring(s.memoryPressureFraction(), pressureColors(s.memoryPressure), {.size = 62, .lineWidth = 7}, centre);
    pressure->setAccessibleName(loc("内存压力"));
    pressure->setAccessibleDescription(level);
    h->addWidget(insetRing(pressure, 7));
    const double used = s.memoryUsedFraction();
    h->addWidget(ringGauge(used));
    QWidget* amounts;
    auto* a = vcol(amounts, 2);
    a->addWidget(text(qs(formattedMemory(s.memoryUsed)), tf(OFont::monoLarge), OColor::textPrimary));
    a->addWidget(
        text(oLocF(QStringLiteral("/ %@"), {formattedMemory(s.memoryTotal)}), tf(OFont::caption), OColor::textSecondary));
    h->addWidget(amounts);
    h->addStretch();
    col->addWidget(head);
    QList<OSegmentBar::Segment> segments;
    for (const auto& seg : memorySegments(s)) segments.append({seg.id, seg.fraction, seg.color});
    auto* bar = new OSegmentBar(segments, 9);
    bar->setFixedHeight(9);
    col->addWidget(bar);
    QWidget* legend;
    auto* lg = vcol(legend, 4);
    // The legend's colours are given here, while those of the bar above come from memorySegments,
    // so a change of colour has to be made in both places.
    lg->addWidget(legendRow(loc("应用内存"), s.memoryApp, OColor::ring(2)));
    lg->addWidget(legendRow(loc("联动内存"), s.memoryWired, OColor::ring(0)));
    lg->addWidget(legendRow(loc("已压缩"), s.memoryCompressed, OColor::memCompressed));
    lg->addWidget(legendRow(loc("缓存文件"), s.memoryCached, OColor::ring(3)));
    lg->addWidget(legendRow(loc("可用"), availableMemory(s), OColor::memFree));
    col->addWidget(legend);
    col->addWidget(panelDivider(1));
    QWidget* paging;
    auto* pg = hrow(paging, 16);
    const auto paged = [](const std::optional<std::int64_t>& bytes) { return bytes ? qs(formattedBytes(*bytes)) : kDash; };
    pg->addWidget(metricChip(loc("换入分页"), paged(s.pageIns)));
    pg->addWidget(metricChip(loc("换出分页"), paged(s.pageOuts)));
    col->addWidget(paging);
    // A machine without swap space gets no swap row, and swapFraction is asked only when the total
    // is above zero.
    if (s.swapTotal > 0) {
        QWidget* swap;
        auto* sw = vcol(swap, 4);
        swap->setObjectName(QStringLiteral("swapBar"));
        QWidget* line;
        auto* ln = hrow(line, 6);
        ln->addWidget(text(loc("交换区"), tf(OFont::caption), OColor::textSecondary));
        ln->addStretch();
        ln->addWidget(text(oLocF(QStringLiteral("%@ / %@"), {formattedMemory(s.swapUsed), formattedMemory(s.swapTotal)}),
                           tf(OFont::mono), OColor::textPrimary));
        sw->addWidget(line);
        auto* disk = new ODiskBar(swapFraction(s), QString(), {.height = 6});
        disk->setFixedHeight(6);
        sw->addWidget(disk);
        col->addWidget(swap);
    }
    col->addWidget(new ProcessList(processRows(model_.topByMemory(), ProcKind::memory), ProcKind::memory));
    return body;
}

// Only the current rates come from the snapshot; peaks, session totals, histories and interfaces
// are read from the model, which keeps them beyond a single sample.
QWidget* MenuMetricPanel::networkContent(const SystemSnapshot& s) {
    QWidget* body;
    auto* col = vcol(body, 12);
    col->addWidget(ratePair({"arrow.down", loc("下载"), s.netDownBytesPerSec}, {"arrow.up", loc("上传"), s.netUpBytesPerSec}));
    // Equal, expanding columns: each puts a title over its download and upload line, so the peaks
    // and the totals split the row evenly.
    const auto stat = [](const QString& title, const std::string& down, const std::string& up) {
        QWidget* w;
        auto* l = vcol(w, 1);
        l->addWidget(text(title, tf(OFont::caption), OColor::textTertiary));
        addDownUpLines(l, down, up);
        w->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        return w;
    };
    QWidget* session;
    auto* se = hrow(session, 16);
    se->addWidget(stat(loc("峰值"), compactRate(model_.netDownPeak()), compactRate(model_.netUpPeak())));
    se->addWidget(stat(loc("本次累计"), formattedBytes(model_.sessionDownBytes()), formattedBytes(model_.sessionUpBytes())));
    col->addWidget(session);
    // The order of the arguments decides the look: the first history becomes the filled line in
    // the download colour, the second the plain line in the upload colour. diskContent passes
    // reads and writes in the same way.
    col->addWidget(new DualChart(rateChart(model_.netDownHistory(), model_.netUpHistory())));
    // Filtered before the divider is added, so that no divider is left hanging without rows below
    // it.
    const auto interfaces = activeInterfaces(model_.networkInterfaces());
    if (!interfaces.empty()) {
        col->addWidget(panelDivider(1));
        for (const auto& i : interfaces) col->addWidget(interfaceRow(i));
    }
    return body;
}

// Each large figure appears only if its reading exists; the chip for the thermal state is always
// there, at the right edge. The sensor and fan sections follow with their own dividers, each left
// out when its list is empty.
QWidget* MenuMetricPanel::temperatureContent(const SystemSnapshot& s) {
    QWidget* body;
    auto* col = vcol(body, 12);
    QWidget* head;
    auto* h = hrow(head, 16);
    if (s.cpuTemp) h->addWidget(tempHero(loc("处理器"), *s.cpuTemp));
    if (s.gpuTemp) h->addWidget(tempHero(QStringLiteral("GPU"), *s.gpuTemp));
    if (const auto ssd = avgTemp(model_.sensorTemps(), TempReading::Category::ssd)) h->addWidget(tempHero(loc("固态硬盘"), *ssd));
    h->addStretch();
    h->addWidget(new ThermalChipView(thermalChip(s.thermal)));
    col->addWidget(head);
    if (!model_.sensorTemps().empty()) {
        col->addWidget(panelDivider(1));
        QWidget* rows;
        auto* rl = vcol(rows, 3);
        for (const auto& r : sortedSensors(model_.sensorTemps())) rl->addWidget(sensorRow(r));
        auto* scroll = new QScrollArea;
        scroll->setObjectName(QStringLiteral("sensorList"));
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // From here the scroll area owns the rows. They are added before this call, so that their
        // layout is known when the height is set below.
        scroll->setWidget(rows);
        scroll->viewport()->setAutoFillBackground(false);
        // Must follow setWidget(), which turns the background fill of its widget on. With the
        // viewport's fill off as well, the panel's own background shows through the list.
        rows->setAutoFillBackground(false);
        // The list is as high as its rows up to 240 points and scrolls beyond that: rows that ask
        // for 170 get 170, rows that ask for 400 get 240.
        scroll->setFixedHeight(std::min(240, rows->sizeHint().height()));
        col->addWidget(scroll);
    }
    if (!model_.fans().empty()) {
        col->addWidget(panelDivider(1));
        col->addWidget(text(loc("风扇"), tf(OFont::caption), OColor::textTertiary));
        for (const auto& f : model_.fans()) col->addWidget(fanRow(f));
    }
    return body;
}

QWidget* MenuMetricPanel::gpuContent(const SystemSnapshot& s) {
    QWidget* body;
    auto* col = vcol(body, 12);
    // The zero only stands in for a missing reading. Each use of `load` below is paired with a
    // test of s.gpuUsage, so it does not appear as a measured 0 %.
    const double load = s.gpuUsage.value_or(0);
    QWidget* head;
    auto* h = hrow(head, 16);
    h->addWidget(ringGauge(load, s.gpuUsage.has_value()));
    QWidget* title;
    auto* t = vcol(title, 3);
    t->addWidget(text(qs(gpuName(model_.gpuInfo())), tf(OFont::bodyEmphasis), OColor::textPrimary, {.elide = Qt::ElideRight}));
    if (!s.gpuUsage) {
        // No utilisation source: the panel says so instead of showing an idle GPU.
        auto* none = text(loc("不可用"), tf(OFont::caption), OColor::textSecondary);
        none->setObjectName(QStringLiteral("gpuUnavailable"));
        t->addWidget(none);
    }
    if (model_.gpuInfo() && model_.gpuInfo()->coreCount)
        t->addWidget(
            text(oLocF(QStringLiteral("%d 核心"), {*model_.gpuInfo()->coreCount}), tf(OFont::caption), OColor::textSecondary));
    h->addWidget(title, 1);
    if (s.gpuTemp) h->addWidget(tempHero(loc("温度"), *s.gpuTemp));
    col->addWidget(head);
    QWidget* figures;
    auto* f = hrow(figures, 16);
    if (model_.gpuInfo() && model_.gpuInfo()->inUseMemoryBytes)
        f->addWidget(metricChip(loc("显存占用"), qs(formattedMemory(*model_.gpuInfo()->inUseMemoryBytes))));
    f->addWidget(metricChip(loc("利用率"), s.gpuUsage ? qs(ringCenterLabel(load, "%")) : kDash));
    col->addWidget(figures);
    // Without a current reading the curve is left out too, in line with the notice in the head.
    if (s.gpuUsage) col->addWidget(chart(model_.gpuHistory(), OColor::metricGPU(), {.fill = true, .dot = true}, 44));
    return body;
}

QWidget* MenuMetricPanel::diskContent(const SystemSnapshot& s) {
    QWidget* body;
    auto* col = vcol(body, 12);
    col->addWidget(
        ratePair({"arrow.down.doc", loc("读取"), s.diskReadBytesPerSec}, {"arrow.up.doc", loc("写入"), s.diskWriteBytesPerSec}));
    col->addWidget(new DualChart(rateChart(model_.diskReadHistory(), model_.diskWriteHistory())));
    const auto volumes = shownVolumes(model_.storageVolumes());
    if (!volumes.empty()) {
        col->addWidget(panelDivider(1));
        for (const auto& v : volumes) col->addWidget(volumeRow(v));
    }
    // This whole row depends on an average of the SSD sensors: without one, neither the
    // temperature nor the TRIM chip is shown.
    if (const auto ssd = avgTemp(model_.sensorTemps(), TempReading::Category::ssd)) {
        QWidget* chips;
        auto* c = hrow(chips, 16);
        chips->setObjectName(QStringLiteral("diskChips"));
        c->addWidget(metricChip(loc("固态温度"), qs(MenuBarTexts::printfWhole(*ssd, "℃"))));
        if (const auto trim = trimValue(model_.storageVolumes())) c->addWidget(metricChip(QStringLiteral("TRIM"), loc(*trim)));
        c->addStretch();
        col->addWidget(chips);
    }
    return body;
}

MenuBarView::MenuBarView(AppModel& model, PanelActions actions, QWidget* parent)
    : QWidget(parent), model_(model), actions_(std::move(actions)), motion_(std::make_unique<PanelMotion>()) {
    setObjectName(QStringLiteral("menuBarView"));
    ticker_ = new OTicker(this, [this] { return motion_->animating(OFrameClock::now()); });
    setFixedWidth(panelWidth);
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(12, 12, 12, 12);
    column_->setSpacing(8);
    QHBoxLayout* head = nullptr;
    auto* mark = new OBrandMark(20);
    mark->setFixedSize(20, 20);
    column_->addWidget(header(head, mark, loc("系统状态")));
    // As in MenuMetricPanel, the placeholder must be in the header row before the first refresh().
    chip_ = text({}, tf(OFont::caption), OColor::textTertiary);
    head->addWidget(chip_);
    QWidget* foot;
    auto* fl = vcol(foot, 0);
    fl->setContentsMargins(0, 2, 0, 0);
    fl->addWidget(footer(actions_));
    column_->addWidget(foot);
    refresh();
    connect(&model_, &AppModel::metricsChanged, this, &MenuBarView::refresh);
    connect(&model_, &AppModel::detailChanged, this, &MenuBarView::refresh);
}

// Defined here for the same reason as the destructor of MenuMetricPanel: motion_ needs the
// complete type.
MenuBarView::~MenuBarView() = default;

void MenuBarView::refresh() {
    chip_ = replaceChip(chip_, model_);
    const auto& snapshot = model_.liveSnapshot();
    QWidget* cards = nullptr;
    if (snapshot) {
        auto* col = vcol(cards, 8);
        // One time for all cards, so that the bars changed by this sample start moving together.
        const double now = OFrameClock::now();
        for (auto& card : overviewCards(*snapshot)) {
            // The targets are set while the card is still whole, because the keys are made from
            // its title and labels and the card is moved into its view right after. Only bar rows
            // are animated; info and badge rows have no fraction to follow.
            for (const auto& row : card.rows)
                if (row.kind == OverviewRow::Kind::bar) motion_->setBar(OverviewCardView::barKey(card, row), row.fraction, now);
            col->addWidget(new OverviewCardView(std::move(card), motion_.get()));
        }
    } else {
        cards = spinnerRow(16);
    }
    // Index 1 is the place between header and footer, for the cards as well as for the spinner.
    replaceBody(column_, body_, cards, 1);
    ticker_->kick();
}

namespace {

// Shared by sizeHint and paintEvent. The two have to add up the same heights, or the last row
// would be cut off or leave a gap.
constexpr double kCardPad = 8, kCardSpacing = 5, kHeaderH = 14, kRowH = 16, kBadgeRowH = 18;

double rowHeight(const OverviewRow& r) { return r.kind == OverviewRow::Kind::badge ? kBadgeRowH : kRowH; }

} // namespace

// Takes over the card, whose rows stay as they are from then on, so the height is computed once.
// `motion` is borrowed and may be null; otherwise it has to outlive the painting of this view.
OverviewCardView::OverviewCardView(OverviewCard card, const PanelMotion* motion, QWidget* parent)
    : QWidget(parent), card_(std::move(card)), motion_(motion) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(sizeHint().height());
    setAccessibleName(qs(card_.title));
}

// Names a bar in the motion state across refreshes. The line break keeps title and label apart:
// without it, "AB" with "C" and "A" with "BC" would give the same key. Bars within one card need
// different labels.
std::string OverviewCardView::barKey(const OverviewCard& card, const OverviewRow& row) {
    return card.title + '\n' + row.label;
}

// The fraction to paint at this moment: the animated one from the motion state, or the row's own
// value when there is no motion object. An index past the last row gives 0.
double OverviewCardView::shownFraction(std::size_t row) const {
    if (row >= card_.rows.size()) return 0;
    const auto& r = card_.rows[row];
    return motion_ ? motion_->bar(barKey(card_, r), OFrameClock::now(), r.fraction) : r.fraction;
}

// Each row brings the spacing above it. A card with two bar rows and a badge row is 16 + 14 + 21 +
// 21 + 23 = 95 high. The width is only a suggestion, as the size policy lets the card expand.
QSize OverviewCardView::sizeHint() const {
    double h = 2 * kCardPad + kHeaderH;
    for (const auto& r : card_.rows) h += kCardSpacing + rowHeight(r);
    return {276, static_cast<int>(std::ceil(h))};
}

// Paints from back to front: base, tint wash, header, rows, border. The rows move y on by the same
// spacing and heights that sizeHint added up, and bar widths are asked for anew on each paint,
// which is how the animation becomes visible.
void OverviewCardView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const bool dark = OAppearance::isDark(this);
    const QColor tint = card_.tint.resolve(dark);
    const QRectF box(rect());
    const auto shape = OPaint::continuousRect(box, 12);
    QColor base = OColor::surfaceAlt.resolve(dark);
    base.setAlphaF(0.55f);
    p.fillPath(shape, base);
    // The wash runs from the top left corner to the centre. Past its last stop a gradient keeps
    // that stop's colour, here fully transparent, so the lower right of the card shows the base
    // alone.
    QLinearGradient wash(box.topLeft(), box.center());
    QColor t1 = tint;
    t1.setAlphaF(0.1f);
    QColor t0 = tint;
    t0.setAlphaF(0);
    wash.setColorAt(0, t1);
    wash.setColorAt(1, t0);
    p.fillPath(shape, wash);
    // Header.
    const QRectF inner = box.adjusted(kCardPad, kCardPad, -kCardPad, -kCardPad);
    GlyphSymbols::draw(p, QRectF(inner.left() + 1, inner.top() + 1, 12, 12), card_.symbol, tint);
    QFont title = sysFont(9, QFont::Bold);
    title.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    p.setFont(title);
    p.setPen(OColor::textTertiary.resolve(dark));
    p.drawText(QRectF(inner.left() + 18, inner.top(), inner.width() - 18, kHeaderH), Qt::AlignLeft | Qt::AlignVCenter,
               qs(card_.title).toUpper());
    if (!card_.trailing.empty()) {
        p.setFont(tf(OFont::microMono));
        p.setPen(OColor::textSecondary.resolve(dark));
        p.drawText(QRectF(inner.left(), inner.top(), inner.width(), kHeaderH), Qt::AlignRight | Qt::AlignVCenter,
                   qs(card_.trailing));
    }
    double y = inner.top() + kHeaderH;
    const QFont caption = tf(OFont::caption), mono = tf(OFont::microMono);
    for (std::size_t rowIndex = 0; rowIndex < card_.rows.size(); ++rowIndex) {
        const auto& row = card_.rows[rowIndex];
        y += kCardSpacing;
        const double h = rowHeight(row);
        const QRectF r(inner.left(), y, inner.width(), h);
        // Font and pen are set again for each row, because the row before leaves its value's font
        // and colour in the painter.
        p.setFont(caption);
        p.setPen(OColor::textSecondary.resolve(dark));
        const QString label = qs(row.label);
        switch (row.kind) {
        case OverviewRow::Kind::bar: {
            // The columns of a bar row: 58 for the label, 8 gap, 108 for the track, 12 gap, then
            // the value. On a card 276 wide the inner width is 260, so the track ends at 174 and
            // the value has 260 - 186 = 74 points.
            const QFont labelFont = shrunkToFit(caption, label, 58, 0.6);
            p.setFont(labelFont);
            p.drawText(QRectF(r.left(), r.top(), 58, h), Qt::AlignLeft | Qt::AlignVCenter,
                       QFontMetricsF(labelFont).elidedText(label, Qt::ElideRight, 58));
            const QRectF track(r.left() + 66, r.center().y() - 2.5, 108, 5);
            QColor tc = OColor::textTertiary.resolve(dark);
            tc.setAlphaF(0.16f);
            p.setPen(Qt::NoPen);
            p.setBrush(tc);
            p.drawRoundedRect(track, 2.5, 2.5);
            const QColor rc = row.color.resolve(dark);
            QColor start = rc;
            start.setAlphaF(0.8f);
            // The fill starts with the track and gets its length from the animated fraction, not
            // from row.fraction, while the value text beside it shows the new figure at once.
            const QRectF fill(track.left(), track.top(), overviewBarWidth(shownFraction(rowIndex)), 5);
            QLinearGradient g(fill.topLeft(), fill.topRight());
            g.setColorAt(0, start);
            g.setColorAt(1, rc);
            p.setBrush(g);
            p.drawRoundedRect(fill, 2.5, 2.5);
            const QRectF valueBox(track.right() + 12, r.top(), r.right() - track.right() - 12, h);
            const QString value = qs(row.value);
            const QFont valueFont = shrunkToFit(mono, value, valueBox.width(), 0.6);
            p.setFont(valueFont);
            p.setPen(OColor::textPrimary.resolve(dark));
            // Measured with the shrunk font that also draws the text; measuring with the original
            // one would cut texts that do fit.
            p.drawText(valueBox, Qt::AlignRight | Qt::AlignVCenter,
                       QFontMetricsF(valueFont).elidedText(value, Qt::ElideRight, valueBox.width()));
            break;
        }
        case OverviewRow::Kind::info:
            p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, label);
            p.setFont(mono);
            p.setPen(OColor::textPrimary.resolve(dark));
            p.drawText(r, Qt::AlignRight | Qt::AlignVCenter, qs(row.value));
            break;
        case OverviewRow::Kind::badge: {
            p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, label);
            const QFont bf = tf(OFont::captionEmphasis);
            const QString value = qs(row.value);
            // The capsule is as wide as its text plus 8 on each side and is placed from the right
            // edge. Its radius is half the row height, 9 points.
            const double bw = QFontMetricsF(bf).horizontalAdvance(value) + 16;
            const QRectF badge(r.right() - bw, r.top(), bw, h);
            const QColor bc = row.color.resolve(dark);
            QColor bg = bc;
            bg.setAlphaF(0.15f);
            p.setPen(Qt::NoPen);
            p.setBrush(bg);
            p.drawRoundedRect(badge, h / 2, h / 2);
            p.setFont(bf);
            p.setPen(bc);
            p.drawText(badge, Qt::AlignCenter, value);
            break;
        }
        }
        y += h;
    }
    // The border over everything, inside the edge.
    QColor border = tint;
    border.setAlphaF(0.18f);
    // drawPath also fills with the current brush, and a bar or badge row leaves one set, so
    // without this the outline would paint over the whole card.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(border, 1));
    // A pen of width 1 is centred on the path. Moving the path in by 0.5 keeps the full line
    // inside the widget, and the radius shrinks by the same amount, from 12 to 11.5, to stay
    // parallel to the card's edge.
    p.drawPath(OPaint::continuousRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 11.5));
}

} // namespace ovra
