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

QFont shrunkToFit(QFont font, const QString& text, double width, double minScale) {
    const double needed = QFontMetricsF(font).horizontalAdvance(text);
    if (needed <= width || needed <= 0) return font;
    const double scale = std::max(minScale, width / needed);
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

OLabel* text(const QString& s, const QFont& f, ODynColor c, OLabel::Options o) {
    o.oneLine = true;
    return new OLabel(s, f, c, o);
}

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

QWidget* metricChip(const QString& label, const QString& value) {
    QWidget* w;
    auto* l = vcol(w, 1);
    l->addWidget(text(label, tf(OFont::caption), OColor::textTertiary, {.minScale = 0.85}));
    l->addWidget(text(value, tf(OFont::captionEmphasis), OColor::textPrimary));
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

QWidget* ratePair(const RateFigure& in, const RateFigure& out) {
    QWidget* w;
    auto* r = hrow(w, 24);
    r->addWidget(rateColumn(in.symbol, OColor::ring(3), in.label, in.bytesPerSecond));
    r->addWidget(rateColumn(out.symbol, OColor::ring(0), out.label, out.bytesPerSecond));
    r->addStretch();
    return w;
}

void addDownUpLines(QVBoxLayout* column, const std::string& down, const std::string& up, OLabel::Options options) {
    column->addWidget(text(qs("↓ " + down), tf(OFont::microMono), OColor::ring(3), options));
    column->addWidget(text(qs("↑ " + up), tf(OFont::microMono), OColor::ring(0), options));
}

QWidget* ring(double fraction, ODynColors colors, OMiniRing::Options options, QWidget* centre) {
    auto* r = new OMiniRing(fraction, std::move(colors), options, centre);
    r->setFixedSize(static_cast<int>(options.size), static_cast<int>(options.size));
    return r;
}

QWidget* ringCenterLabel(double fraction, double size, const std::string& suffix) {
    return text(qs(PanelData::ringCenterLabel(fraction, suffix)), sysFont(size, QFont::Bold, true), OColor::textPrimary,
                {.align = Qt::AlignCenter});
}

QWidget* insetRing(QWidget* ring, double stroke) {
    auto* holder = new QWidget;
    auto* row = new QHBoxLayout(holder);
    const int inset = static_cast<int>(std::ceil(stroke / 2));
    row->setContentsMargins(inset, inset, inset, inset);
    row->addWidget(ring);
    return holder;
}

QWidget* ringGauge(double fraction, bool known) {
    constexpr double side = 60, stroke = 7;
    QWidget* centre =
        known ? ringCenterLabel(fraction, 15, "%")
              : text(QStringLiteral("—"), sysFont(15, QFont::Bold, true), OColor::textTertiary, {.align = Qt::AlignCenter});
    return insetRing(ring(known ? fraction : 0, OColor::ringColors(), {.size = side, .lineWidth = stroke}, centre), stroke);
}

QWidget* chart(const std::vector<double>& values, ODynColors colors, OLineChart::Options options, int height) {
    auto* c = new OLineChart(values, std::move(colors), options);
    c->setFixedHeight(height);
    return c;
}

DualChart::DualChart(const RateChart& data) {
    first_ = new OLineChart(data.first, {OColor::ring(3), OColor::ring(2)}, {.fill = true}, {}, this);
    second_ = new OLineChart(data.second, {OColor::ring(0), OColor::ring(1)}, {}, {}, this);
    setFixedHeight(48);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void DualChart::resizeEvent(QResizeEvent*) {
    first_->setGeometry(rect());
    second_->setGeometry(rect());
}

ThermalChipView::ThermalChipView(const ThermalChip& chip) { setChip(chip); }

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

QWidget* legendRow(const QString& label, std::optional<std::int64_t> bytes, ODynColor colour) {
    QWidget* w;
    auto* l = hrow(w, 8);
    auto* dot = new PanelBar(1, {.height = 7, .minFill = 7, .track = colour, .fill = {colour}, .width = 7});
    l->addWidget(dot);
    l->addWidget(text(label, tf(OFont::caption), OColor::textSecondary));
    l->addStretch();
    l->addWidget(text(bytes ? qs(formattedMemory(*bytes)) : kDash, tf(OFont::mono), OColor::textPrimary));
    return w;
}

QWidget* footer(const PanelActions& actions) {
    QWidget* w;
    auto* l = hrow(w, 8);
    auto* open = new OButton(loc("打开监视器"), OPrimaryButtonStyle{.enabled = true, .large = false, .compact = true});
    open->setObjectName(QStringLiteral("openMonitor"));
    open->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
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

void showChip(OLabel* chip, const AppModel& model) {
    const auto& machine = model.machineInfo();
    chip->setText(machine ? qs(machine->chip) : QString());
    chip->setVisible(machine.has_value());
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

QWidget* sensorRow(const TempReading& r) {
    QWidget* w;
    auto* l = hrow(w, 8);
    auto* name = text(qs(sensorDisplayName(r.name)), tf(OFont::caption), OColor::textSecondary, {.elide = Qt::ElideMiddle});
    name->setFixedWidth(128);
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
    auto* name = text(oLocF(QStringLiteral("风扇 %d"), {f.id + 1}), tf(OFont::caption), OColor::textSecondary);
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
    l->addWidget(names, 1);
    l->addSpacing(8);
    QWidget* rates;
    addDownUpLines(vcol(rates, 0), compactRate(i.downBytesPerSec), compactRate(i.upBytesPerSec),
                   {.align = Qt::AlignRight | Qt::AlignVCenter});
    l->addWidget(rates);
    return w;
}

namespace {

// The "SMART" capsule of a healthy internal drive.
class SmartBadge : public QWidget {
public:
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

QWidget* volumeRow(const StorageHealth& v) {
    QWidget* w;
    auto* l = vcol(w, 3);
    QWidget* head;
    auto* h = hrow(head, 8);
    h->addWidget(new PanelSymbol(v.isInternal ? "internaldrive.fill" : "externaldrive.fill", OColor::accentTeal, {.size = 10}));
    h->addWidget(text(qs(v.name), tf(OFont::captionEmphasis), OColor::textPrimary, {.elide = Qt::ElideMiddle}), 1);
    if (smartBadge(v)) h->addWidget(new SmartBadge);
    h->addStretch();
    h->addWidget(
        text(oLocF(QStringLiteral("%@ 可用"), {formattedBytes(v.space.available)}), tf(OFont::microMono), OColor::textSecondary));
    l->addWidget(head);
    l->addWidget(
        new PanelBar(v.usedFraction(), {.height = 6, .minFill = 4, .track = OColor::surfaceAlt, .fill = OColor::metricDisk()}));
    return w;
}

QWidget* header(QHBoxLayout*& layout, QWidget* lead, const QString& title) {
    QWidget* w;
    layout = hrow(w, 8);
    layout->addWidget(lead);
    layout->addWidget(text(title, oHeadline().resolved(), OColor::textPrimary));
    layout->addStretch();
    return w;
}

} // namespace ovra::PanelBuilders
