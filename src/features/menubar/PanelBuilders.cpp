/*
 * Builds the widgets of the tray panels from plain values and, where the caller passes `set`,
 * gives back a function that writes later values into the same widgets. Rows with several changing
 * parts start with empty labels and bars, and a local `show` lambda fills them; that lambda is run
 * once for the first values and then handed out, so first fill and refresh cannot drift apart. The
 * setters hold raw pointers to child widgets and must not be called once the piece is deleted.
 * Parts that are present or absent (address line, SMART badge, an unknown gauge) are settled at
 * build time, and no setter adds or removes them.
 */
#include "features/menubar/PanelBuilders.h"

#include "common/Format.h"
#include "design/controls/OButton.h"
#include "design/controls/OSpinner.h"
#include "design/locale/Localization.h"
#include "design/tokens/AppAppearance.h"
#include "design/tokens/OColor.h"
#include "domain/ByteCount.h"
#include "features/menubar/GlyphSymbols.h"
#include "features/menubar/MenuBarTexts.h"
#include "features/menubar/PanelActions.h"
#include "features/model/AppModel.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace ovra::PanelBuilders {

using namespace PanelData;

QString qs(const std::string& s) { return QString::fromStdString(s); }
QString loc(const char* key) { return oLoc(QString::fromUtf8(key)); }

// Scales by the ratio of room to need, but not below `minScale`: text needing 100 in a width of 80
// asks for 0.8, and with a `minScale` of 0.85 gets 0.85 and still overflows. Text without any
// advance returns early, which also keeps the division away from zero.
QFont shrunkToFit(QFont font, const QString& text, double width, double minScale) {
    const double needed = QFontMetricsF(font).horizontalAdvance(text);
    if (needed <= width || needed <= 0) return font;
    const double scale = std::max(minScale, width / needed);
    // A font that was sized in pixels reports a point size of -1, so it has to be scaled in
    // pixels. Rounding down keeps the result from growing past the width, and the floor of 1
    // avoids a pixel size of 0, which Qt rejects.
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * scale);
    else
        font.setPixelSize(std::max(1, static_cast<int>(std::floor(font.pixelSize() * scale))));
    return font;
}
QFont tf(const OFontToken& t) { return t.font(); }
QFont sysFont(double size, QFont::Weight w, bool rounded, bool mono) {
    return OFontToken{size, w, rounded ? OFontDesign::rounded : OFontDesign::standard, mono}.font();
}

// `oneLine` is set after the caller's options arrive, so a caller cannot turn it off. The label
// has no parent until it is put into a layout or handed to another widget.
OLabel* text(const QString& s, const QFont& f, ODynColor c, OLabel::Options o) {
    o.oneLine = true;
    return new OLabel(s, f, c, o);
}

// `holder` is an out parameter: its old pointer is overwritten, not deleted. The new widget has no
// parent, so the caller must place it or return it. Margins are set to zero because a Qt layout
// otherwise takes them from the style, which would put nested rows out of line.
QHBoxLayout* hrow(QWidget*& holder, int spacing) {
    holder = new QWidget;
    auto* l = new QHBoxLayout(holder);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(spacing);
    return l;
}

QVBoxLayout* vcol(QWidget*& holder, int spacing) {
    holder = new QWidget;
    auto* l = new QVBoxLayout(holder);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(spacing);
    return l;
}

// Only the value can change later; the label is fixed when the chip is built.
QWidget* metricChip(const QString& label, const QString& value, Set<QString>* set) {
    QWidget* w;
    auto* l = vcol(w, 1);
    l->addWidget(text(label, tf(OFont::caption), OColor::textTertiary, {.minScale = 0.85}));
    auto* shown = text(value, tf(OFont::captionEmphasis), OColor::textPrimary);
    l->addWidget(shown);
    // Expanding across lets chips in one row share its width, while the fixed height stops them
    // from stretching down.
    w->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    if (set) *set = [shown](const QString& v) { shown->setText(v); };
    return w;
}

// `rate` and later rates go through the same `formattedRate`, so the setter takes the raw number,
// not a text.
QWidget* rateColumn(const char* symbol, ODynColor tint, const QString& label, double rate, Set<double>* set) {
    QWidget* w;
    auto* l = vcol(w, 2);
    QWidget* head;
    auto* h = hrow(head, 4);
    h->addWidget(new PanelSymbol(symbol, tint, {.size = 11}));
    h->addWidget(text(label, tf(OFont::caption), OColor::textSecondary));
    h->addStretch();
    l->addWidget(head);
    auto* figure = text(qs(formattedRate(rate)), tf(OFont::monoLarge), OColor::textPrimary);
    l->addWidget(figure);
    if (set) *set = [figure](double r) { figure->setText(qs(formattedRate(r))); };
    return w;
}

QWidget* ratePair(const RateFigure& in, const RateFigure& out, Set<std::pair<double, double>>* set) {
    QWidget* w;
    auto* r = hrow(w, 24);
    // Each column fills one of these setters. The combined setter copies both, because the locals
    // end with this function.
    Set<double> setIn, setOut;
    r->addWidget(rateColumn(in.symbol, OColor::ring(3), in.label, in.bytesPerSecond, &setIn));
    r->addWidget(rateColumn(out.symbol, OColor::ring(0), out.label, out.bytesPerSecond, &setOut));
    r->addStretch();
    if (set)
        *set = [setIn, setOut](const std::pair<double, double>& rates) {
            setIn(rates.first);
            setOut(rates.second);
        };
    return w;
}

// The labels go straight into the caller's column, without a holder of their own. The arrows are
// added here, both at first and in the setter, so callers pass bare texts: "1 MB/s" is shown as "↓
// 1 MB/s".
void addDownUpLines(QVBoxLayout* column, const std::string& down, const std::string& up, OLabel::Options options,
                    Set<std::pair<std::string, std::string>>* set) {
    auto* downLine = text(qs("↓ " + down), tf(OFont::microMono), OColor::ring(3), options);
    auto* upLine = text(qs("↑ " + up), tf(OFont::microMono), OColor::ring(0), options);
    column->addWidget(downLine);
    column->addWidget(upLine);
    if (set)
        *set = [downLine, upLine](const std::pair<std::string, std::string>& texts) {
            downLine->setText(qs("↓ " + texts.first));
            upLine->setText(qs("↑ " + texts.second));
        };
}

OMiniRing* ring(double fraction, ODynColors colors, OMiniRing::Options options, QWidget* centre) {
    auto* r = new OMiniRing(fraction, std::move(colors), options, centre);
    // The box is cut to whole pixels, so a size of 22.5 gives 22. The stroke's outer half is not
    // counted here; see insetRing.
    r->setFixedSize(static_cast<int>(options.size), static_cast<int>(options.size));
    return r;
}

void moveRing(OMiniRing* ring, double fraction) {
    // The comparison is exact, so any change of the figure, however small, starts a move.
    if (ring->fraction() != fraction) ring->setFraction(fraction);
}

OLabel* ringCenterLabel(double fraction, double size, const std::string& suffix) {
    // The `PanelData::` prefix is required: inside this namespace the plain name finds this
    // function, which hides the one that makes the text.
    return text(qs(PanelData::ringCenterLabel(fraction, suffix)), sysFont(size, QFont::Bold, true), OColor::textPrimary,
                {.align = Qt::AlignCenter});
}

QWidget* insetRing(QWidget* ring, double stroke) {
    auto* holder = new QWidget;
    auto* row = new QHBoxLayout(holder);
    // Half the stroke is rounded up to whole pixels: a stroke of 7 gives ceil(3.5) = 4 on each
    // side, so a ring of 60 sits in a holder of 68.
    const int inset = static_cast<int>(std::ceil(stroke / 2));
    row->setContentsMargins(inset, inset, inset, inset);
    row->addWidget(ring);
    return holder;
}

// `known` is fixed for the life of the gauge. A gauge built without a figure has to be built anew
// once there is one, because its setter ignores what it is given.
QWidget* ringGauge(double fraction, bool known, Set<double>* set) {
    constexpr double side = 60, stroke = 7;
    OLabel* centre =
        known ? ringCenterLabel(fraction, 15, "%")
              : text(QStringLiteral("—"), sysFont(15, QFont::Bold, true), OColor::textTertiary, {.align = Qt::AlignCenter});
    auto* gauge = ring(known ? fraction : 0, OColor::ringColors(), {.size = side, .lineWidth = stroke}, centre);
    // The ring and its centre text are set together from one fraction. The unknown case still
    // hands out a setter that does nothing, so a caller can invoke it without first testing for an
    // empty function, which would throw.
    if (set && known)
        *set = [gauge, centre](double f) {
            moveRing(gauge, f);
            centre->setText(qs(PanelData::ringCenterLabel(f, "%")));
        };
    else if (set)
        *set = [](double) {};
    return insetRing(gauge, stroke);
}

OLineChart* chart(const std::vector<double>& values, ODynColors colors, OLineChart::Options options, int height) {
    auto* c = new OLineChart(values, std::move(colors), options);
    // Only the height is fixed; the width is left to the layout the chart is put in.
    c->setFixedHeight(height);
    return c;
}

// Both series must already be scaled together, as PanelData::rateChart does, since nothing here
// relates one to the other. The second chart is a child of the first, so the first has to be
// created before it and takes it along when deleted.
DualChart::DualChart(const RateChart& data) {
    first_ = new OLineChart(data.first, {OColor::ring(3), OColor::ring(2)}, {.fill = true}, {}, this);
    // The second line is drawn over the first, in its place: both morph on the first's frames,
    // one wake-up and one repaint for the pair.
    second_ = new OLineChart(data.second, {OColor::ring(0), OColor::ring(1)}, {}, {}, first_);
    first_->leadFrames(second_);
    setFixedHeight(48);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Each series is compared on its own, so a refresh with unchanged values does not restart that
// line's morph.
void DualChart::setData(const RateChart& data) {
    if (first_->values() != data.first) first_->setValues(data.first);
    if (second_->values() != data.second) second_->setValues(data.second);
}

// The charts are in no layout, so this is the only place that sizes them. The second takes the
// first's `rect()`, not its geometry, because a child's position is relative to its parent.
void DualChart::resizeEvent(QResizeEvent*) {
    first_->setGeometry(rect());
    second_->setGeometry(first_->rect());
}

ThermalChipView::ThermalChipView(const ThermalChip& chip) { setChip(chip); }

// The size depends on the translated text, so it is measured again for every chip. Across, it is 8
// of padding, 12 for the symbol, a gap of 4, the text and 8 of padding: a text 40 wide gives 72.
// The font and these numbers must match paintEvent, or the text is cut or off centre.
void ThermalChipView::setChip(const ThermalChip& chip) {
    chip_ = chip;
    const QFontMetricsF fm(tf(OFont::captionEmphasis));
    setFixedSize(static_cast<int>(std::ceil(8 + 12 + 4 + fm.horizontalAdvance(loc(chip.text)) + 8)),
                 static_cast<int>(std::ceil(fm.height() + 8)));
    setAccessibleName(loc(chip.text));
    update();
}

void ThermalChipView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The colour is resolved at each paint, so a switch between light and dark shows with the next
    // repaint and nothing has to be stored.
    const QColor c = chip_.color.resolve(OAppearance::isDark(this));
    QColor bg = c;
    bg.setAlphaF(0.12f);
    p.setPen(Qt::NoPen);
    p.setBrush(bg);
    // A radius of half the height turns the rectangle into a capsule at any text height.
    p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    GlyphSymbols::draw(p, QRectF(8, (height() - 12) / 2.0, 12, 12), chip_.symbol, c);
    p.setFont(tf(OFont::captionEmphasis));
    p.setPen(c);
    // The text starts at 24, the sum of padding, symbol and gap (8 + 12 + 4). Its box runs to the
    // right edge, so the right padding is spare room should the text come out slightly wider than
    // measured.
    p.drawText(QRectF(24, 0, width() - 24, height()), Qt::AlignLeft | Qt::AlignVCenter, loc(chip_.text));
}

QWidget* legendRow(const QString& label, std::optional<std::int64_t> bytes, ODynColor colour,
                   Set<std::optional<std::int64_t>>* set) {
    QWidget* w;
    auto* l = hrow(w, 8);
    // The dot is a bar 7 by 7 filled to the end. Track and fill have the same colour, so no edge
    // shows between them.
    auto* dot = new PanelBar(1, {.height = 7, .minFill = 7, .track = colour, .fill = {colour}, .width = 7});
    l->addWidget(dot);
    l->addWidget(text(label, tf(OFont::caption), OColor::textSecondary));
    l->addStretch();
    auto* value = text({}, tf(OFont::mono), OColor::textPrimary);
    l->addWidget(value);
    // Only a missing figure gives the dash; zero bytes is a real value and is formatted as one.
    const auto show = [value](const std::optional<std::int64_t>& b) { value->setText(b ? qs(formattedMemory(*b)) : kDash); };
    show(bytes);
    if (set) *set = show;
    return w;
}

QWidget* footer(const PanelActions& actions) {
    QWidget* w;
    auto* l = hrow(w, 8);
    auto* open = new OButton(loc("打开监视器"), OPrimaryButtonStyle{.enabled = true, .large = false, .compact = true});
    open->setObjectName(QStringLiteral("openMonitor"));
    open->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The handler keeps its own copy of the action, so `actions` need not outlive this call. The
    // button is also the connection's context, so the connection ends with it. An action that was
    // not set makes the click do nothing.
    QObject::connect(open, &QAbstractButton::clicked, open, [f = actions.openMonitor] {
        if (f) f();
    });
    auto* quit = new SymbolButton("power");
    quit->setObjectName(QStringLiteral("quit"));
    // The button shows only a symbol, so a screen reader needs this name.
    quit->setAccessibleName(loc("退出 Ovra"));
    QObject::connect(quit, &QAbstractButton::clicked, quit, [f = actions.quit] {
        if (f) f();
    });
    l->addWidget(open, 1);
    l->addWidget(quit);
    return w;
}

void showChip(OLabel* chip, const AppModel& model, std::optional<MenuMetric> metric) {
    const auto subject =
        panelSubject(metric, {model.machineInfo(), model.gpuInfo(), model.networkInterfaces(), model.storageVolumes()});
    const QString text = subject ? qs(*subject) : QString();
    // The label is touched only when its text differs, so a refresh with the same subject causes
    // no new layout. Without a subject the text is emptied as well as hidden, so no old name is
    // left behind.
    if (chip->text() != text) chip->setText(text);
    chip->setVisible(subject.has_value());
}

QWidget* spinnerRow(int padding) {
    QWidget* w;
    auto* l = hrow(w, 0);
    // This replaces the zero margins from hrow, above and below only. The stretches on both sides
    // keep the spinner in the middle.
    l->setContentsMargins(0, padding, 0, padding);
    l->addStretch();
    auto* s = new OSpinner({.size = 16, .lineWidth = 2.5});
    s->setObjectName(QStringLiteral("loading"));
    l->addWidget(s);
    l->addStretch();
    return w;
}

// The fixed widths of name and value make the bars of all sensor rows start and end at the same
// places, whatever the texts.
QWidget* sensorRow(const TempReading& r, Set<TempReading>* set) {
    QWidget* w;
    auto* l = hrow(w, 8);
    auto* name = text({}, tf(OFont::caption), OColor::textSecondary, {.elide = Qt::ElideMiddle});
    name->setFixedWidth(128);
    l->addWidget(name);
    const PanelBar::Options barOptions{
        .height = 5, .minFill = 4, .track = OColor::surfaceAlt, .fill = {OColor::accentTeal, OColor::warning, OColor::danger}};
    auto* bar = new PanelBar(0, barOptions);
    l->addWidget(bar, 1);
    auto* value = text({}, tf(OFont::microMono), OColor::textPrimary, {.align = Qt::AlignRight | Qt::AlignVCenter});
    value->setFixedWidth(34);
    l->addWidget(value);
    // `barOptions` is copied into the lambda because `setBar` takes the options again with every
    // value. At 62.5 degrees the bar stands at (62.5 - 20) / 85 = 0.5.
    const auto show = [name, bar, value, barOptions](const TempReading& t) {
        name->setText(qs(sensorDisplayName(t.name)));
        // The tooltip carries the full name, since the label shows a shortened one that may be
        // elided on top of that.
        name->setToolTip(qs(t.name));
        bar->setBar(sensorBarFraction(t.celsius), barOptions);
        value->setText(qs(sensorDegrees(t.celsius)));
        value->setColor(temperatureColor(t.celsius));
    };
    show(r);
    if (set) *set = show;
    return w;
}

QWidget* fanRow(const FanInfo& f, Set<FanInfo>* set) {
    QWidget* w;
    auto* l = hrow(w, 8);
    l->addWidget(new PanelSymbol("fan.fill", OColor::accentTeal, {.size = 10, .frameWidth = 14}));
    auto* name = text({}, tf(OFont::caption), OColor::textSecondary);
    name->setFixedWidth(60);
    l->addWidget(name);
    auto* bar = new PanelBar(0, {});
    l->addWidget(bar, 1);
    auto* rpm = text({}, tf(OFont::microMono), OColor::textPrimary, {.align = Qt::AlignRight | Qt::AlignVCenter});
    rpm->setFixedWidth(58);
    l->addWidget(rpm);
    const auto show = [w, name, bar, rpm](const FanInfo& fan) {
        // Fan ids count from zero, so id 0 is shown as fan 1.
        name->setText(oLocF(QStringLiteral("风扇 %d"), {fan.id + 1}));
        // The options are made anew on each call, unlike those of sensorRow, because the marker
        // follows the fan's current target.
        bar->setBar(fan.fraction(), {.height = 5,
                                     .minFill = 4,
                                     .track = OColor::surfaceAlt,
                                     .fill = {OColor::accentTeal},
                                     .marker = fan.targetFraction()});
        rpm->setText(oLocF(QStringLiteral("%d 转"), {fan.rpm}));
        // An empty tooltip clears the previous one once the fan has no target any more.
        w->setToolTip(fan.target ? oLocF(QStringLiteral("目标 %d"), {*fan.target}) : QString());
    };
    show(f);
    if (set) *set = show;
    return w;
}

QWidget* interfaceRow(const NetworkInterfaceInfo& i, Set<NetworkInterfaceInfo>* set) {
    QWidget* w;
    auto* l = hrow(w, 8);
    auto* symbol = new PanelSymbol(interfaceSymbol(i.type), OColor::accentTeal, {.size = 12, .frameWidth = 18});
    l->addWidget(symbol);
    QWidget* names;
    auto* n = vcol(names, 0);
    auto* name = text({}, tf(OFont::caption), OColor::textPrimary, {.elide = Qt::ElideRight});
    n->addWidget(name);
    // Stays null when `i` has no address, and `show` tests for that. An address that appears later
    // therefore needs a new row; one that goes away leaves an empty label in its place.
    OLabel* address = nullptr;
    if (interfaceAddress(i)) {
        address = text({}, tf(OFont::captionMono), OColor::textTertiary, {.elide = Qt::ElideMiddle});
        n->addWidget(address);
    }
    l->addWidget(names, 1);
    l->addSpacing(8);
    QWidget* rates;
    Set<std::pair<std::string, std::string>> setRates;
    // `vcol` assigns `rates` while the arguments are evaluated, so the holder exists by the time
    // it is added to the row. The empty texts are replaced by the call of `show` below.
    addDownUpLines(vcol(rates, 0), {}, {}, {.align = Qt::AlignRight | Qt::AlignVCenter}, &setRates);
    l->addWidget(rates);
    const auto show = [symbol, name, address, setRates](const NetworkInterfaceInfo& link) {
        symbol->setName(interfaceSymbol(link.type));
        name->setText(qs(link.displayName));
        if (address) address->setText(qs(interfaceAddress(link).value_or(std::string())));
        setRates({compactRate(link.downBytesPerSec), compactRate(link.upBytesPerSec)});
    };
    show(i);
    if (set) *set = show;
    return w;
}

namespace {

// The "SMART" capsule of a healthy internal drive.
class SmartBadge : public QWidget {
public:
    // Measured with the same font that paintEvent draws with; the extra 8 leaves 4 on either side
    // of the centred text. Text and font do not change, so the size is set once.
    SmartBadge() {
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

} // namespace

QWidget* volumeRow(const StorageHealth& v, Set<StorageHealth>* set) {
    QWidget* w;
    auto* l = vcol(w, 3);
    QWidget* head;
    auto* h = hrow(head, 8);
    auto* symbol = new PanelSymbol({}, OColor::accentTeal, {.size = 10});
    h->addWidget(symbol);
    auto* name = text({}, tf(OFont::captionEmphasis), OColor::textPrimary, {.elide = Qt::ElideMiddle});
    h->addWidget(name, 1);
    // The setter leaves the badge alone: when a drive starts or stops earning it, the row has to
    // be built again.
    if (smartBadge(v)) h->addWidget(new SmartBadge);
    h->addStretch();
    auto* free = text({}, tf(OFont::microMono), OColor::textSecondary);
    h->addWidget(free);
    l->addWidget(head);
    const PanelBar::Options barOptions{.height = 6, .minFill = 4, .track = OColor::surfaceAlt, .fill = OColor::metricDisk()};
    auto* bar = new PanelBar(0, barOptions);
    l->addWidget(bar);
    // The symbol is set here too, so one row can go from an internal to an external drive without
    // being rebuilt.
    const auto show = [symbol, name, free, bar, barOptions](const StorageHealth& volume) {
        symbol->setName(volume.isInternal ? "internaldrive.fill" : "externaldrive.fill");
        name->setText(qs(volume.name));
        free->setText(oLocF(QStringLiteral("%@ 可用"), {formattedBytes(volume.space.available)}));
        bar->setBar(volume.usedFraction(), barOptions);
    };
    show(v);
    if (set) *set = show;
    return w;
}

// The row ends in a stretch, so whatever the caller adds through `layout` lands at the right edge.
QWidget* header(QHBoxLayout*& layout, QWidget* lead, const QString& title) {
    QWidget* w;
    layout = hrow(w, 8);
    layout->addWidget(lead);
    layout->addWidget(text(title, oHeadline().resolved(), OColor::textPrimary));
    layout->addStretch();
    return w;
}

} // namespace ovra::PanelBuilders
