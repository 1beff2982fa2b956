/*
 * Builds the contents of the hardware cards: the card functions turn readings into a list of row
 * widgets, ordered from top to bottom, and leave placing them to the caller. Texts, badge colours
 * and thresholds come largely from the hw helpers, while the code here decides which rows appear
 * and what stands in for a missing reading: a dash, a skeleton, a notice or no row. The rows are
 * made without a parent and no pointer to them is kept, so the caller has to take them over.
 * Values are read once while building, so new readings need a new call.
 */
#include "features/hardware/HardwareCards.h"

#include "common/Format.h"
#include "design/charts/ODiskBar.h"
#include "design/charts/OLineChart.h"
#include "design/charts/ORingGauge.h"
#include "design/charts/OSegmentBar.h"
#include "design/controls/OBadge.h"
#include "design/controls/ODivider.h"
#include "design/controls/OSkeleton.h"
#include "design/locale/Localization.h"
#include "design/tokens/OColor.h"
#include "design/tokens/OFont.h"
#include "domain/ByteCount.h"
#include "features/hardware/HardwareTexts.h"
#include "features/hardware/HardwareViewModel.h"
#include "features/hardware/HardwareWidgets.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <cmath>
#include <iterator>

namespace ovra::hwcards {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }
// The key is the Chinese text itself, so editing such a literal also changes what is looked up.
QString L(const char* key) { return QString::fromStdString(oLoc(key)); }

// Starts from the caption font and replaces only its size and weight. The cast drops fractions, so
// 9.5 would give 9, and Qt needs a size above 0.
QFont sized(double px, QFont::Weight weight = QFont::Normal) {
    QFont f = OFont::caption.font();
    f.setPixelSize(static_cast<int>(px));
    f.setWeight(weight);
    return f;
}

OLabel* label(const QString& text, const OFontToken& token, ODynColor color) { return new OLabel(text, token.font(), color); }

// The expanding width lets the text take the room its row has left and wrap there, instead of
// staying on one long line.
OLabel* wrapping(const QString& text, const QFont& font, ODynColor color) {
    auto* l = new OLabel(text, font, color, OLabel::Options{.plainWrap = true});
    l->setWordWrap(true);
    l->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return l;
}

// A label, flexible space, then the trailing widgets.
QWidget* labelledRow(const QString& text, std::vector<QWidget*> trailing) {
    // The null entry stands for the flexible space, here and in the other lists passed to hwRow;
    // it is not a missing widget.
    std::vector<QWidget*> items{label(text, OFont::caption, OColor::textSecondary), nullptr};
    items.insert(items.end(), trailing.begin(), trailing.end());
    return hwRow(std::move(items), 6);
}

QWidget* tempRow(const QString& text, std::optional<double> celsius) {
    // A missing or non-finite reading keeps its row and shows a dash in the faint colour, so the
    // rows of a card stay in place when a sensor gives nothing.
    auto* value = celsius && std::isfinite(*celsius) ? label(q(hw::celsiusText(*celsius)), OFont::mono, hw::tempColor(*celsius))
                                                     : label(QStringLiteral("—"), OFont::mono, OColor::textTertiary);
    return labelledRow(text, {value});
}

QWidget* fanRow(const FanInfo& fan) {
    const ODynColor fanColor = OColor::metricNetwork().front();
    // Fans are numbered from 1 on screen: an id of 0 is shown as fan 1.
    std::vector<QWidget*> header{new SymbolView("fanblades.fill", 11, fanColor),
                                 label(q(oLocF("风扇 %d", {fan.id + 1})), OFont::caption, OColor::textSecondary), nullptr};
    // The target and its separating dot are added together, so a fan without a target shows no
    // stray dot before its speed.
    if (auto target = hw::fanTargetText(fan)) {
        header.push_back(label(q(*target), OFont::caption, OColor::textTertiary));
        header.push_back(label(QStringLiteral("·"), OFont::caption, OColor::textTertiary));
    }
    header.push_back(label(QString::number(fan.rpm) + QStringLiteral(" RPM"), OFont::mono, OColor::textPrimary));
    std::vector<QWidget*> rows{hwRow(std::move(header), 6)};
    // The bar needs a real range. With a limit missing, or a minimum of 1200 and a maximum of
    // 1200, there is no span to place the speed in, so the bar and the limit labels are left out
    // and only the header line stays.
    if (fan.minimum && fan.maximum && *fan.minimum < *fan.maximum) {
        rows.push_back(new HwBar(
            fan.fraction(), {.height = 4, .fill = {fanColor, OColor::warning}, .minimumFill = 3, .mark = fan.targetFraction()}));
        rows.push_back(hwRow({new OLabel(q(oLocF("最低 %d", {*fan.minimum})), sized(9), OColor::textTertiary), nullptr,
                              new OLabel(q(oLocF("最高 %d", {*fan.maximum})), sized(9), OColor::textTertiary)}));
    }
    auto* col = hwColumn(std::move(rows), 3);
    col->setObjectName(QStringLiteral("fanRow"));
    return col;
}

// Stacks the value over a small caption. An empty caption adds no label, so the value alone is
// centred in the ring, as gpu() uses it.
QWidget* ringCenter(const QString& value, const OTextStyle& style, const QString& caption) {
    auto* top = new OLabel(style.apply(value), style.resolved(), OColor::textPrimary);
    top->setAlignment(Qt::AlignCenter);
    std::vector<QWidget*> items{top};
    if (!caption.isEmpty()) {
        auto* small = new OLabel(caption, sized(9), OColor::textTertiary);
        small->setAlignment(Qt::AlignCenter);
        items.push_back(small);
    }
    auto* col = hwColumn(std::move(items), 0);
    // Mouse events pass through the text, so it does not get in the way of the ring or whatever
    // lies under it.
    col->setAttribute(Qt::WA_TransparentForMouseEvents);
    return col;
}

// The ring's stroke and glow reach past its frame: room so no ancestor cuts them, and so the
// stroke's outer edge lines up with the card's other rows.
QWidget* ringBox(ORingGauge* ring) {
    // Half the stroke rounded up, plus one pixel: a line width of 10 gives 5 + 1 = 6 on each side,
    // so the battery's ring of 104 gets a box of 116.
    const int m = static_cast<int>(std::ceil(ring->lineWidth() / 2)) + 1;
    return hwColumn({ring}, 0, QMargins(m, m, m, m));
}

// A ring beside its facts, which take the row's free width.
QWidget* ringBeside(ORingGauge* ring, QWidget* facts) {
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(16);
    // Only a vertical alignment is given, here and for the facts, so the facts still fill the
    // width while the shorter of the two is centred on the taller.
    h->addWidget(ringBox(ring), 0, Qt::AlignVCenter);
    h->addWidget(facts, 1, Qt::AlignVCenter);
    return row;
}

// `lead` taking the row's free width, `trailing` after it at its own size.
QWidget* leadRow(QWidget* lead, QWidget* trailing, int spacing) {
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(spacing);
    h->addWidget(lead, 1);
    // A null trailing widget is allowed: memory() passes one while it has no snapshot, and the
    // lead then has the whole row.
    if (trailing) h->addWidget(trailing);
    return row;
}

} // namespace

QWidget* netIDRow(const QString& text, const QString& value) {
    auto* v = new HwSelectableText(value, OFont::captionMono.font(), OColor::textPrimary);
    // The Maximum policy stops the field from growing past its size hint, so spare width goes to
    // the gap before it and the address stays at the right edge.
    v->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    auto* row = labelledRow(text, {v});
    row->setObjectName(QStringLiteral("netIDRow"));
    return row;
}

std::vector<QWidget*> battery(const BatteryHealth& b, const std::vector<double>& powerHistory) {
    std::vector<QWidget*> rows;
    const QString health = QString::number(b.healthPercent) + QLatin1Char('%');
    // The ring takes a fraction and the centre a whole percentage: a health of 87 fills 0.87 of
    // the ring and reads 87%.
    auto* ring = new ORingGauge(static_cast<double>(b.healthPercent) / 100.0, hw::healthColors(b.healthPercent),
                                {.size = 104, .lineWidth = 10}, ringCenter(health, oTitle(), L("最大容量")));
    // Must match the size given in the ring's options above; change both together.
    ring->setFixedSize(104, 104);
    const auto state = hw::batteryState(b);
    auto* facts = hwColumn({metricRow(L("循环次数"), QString::number(b.cycleCount)),
                            metricRow(L("温度"), b.temperature ? q(hw::celsiusText(*b.temperature)) : QStringLiteral("—")),
                            metricRow(L("电量"), QString::number(b.currentChargePercent) + QLatin1Char('%')),
                            labelledRow(L("状态"), {new OBadge(q(state.text), state.color)})},
                           8);
    rows.push_back(ringBeside(ring, facts));
    rows.push_back(new ODivider);

    // The sign is dropped, so a reading of -12.34 shows as 12.3 W. A missing or non-finite reading
    // shows a dash.
    const QString power =
        b.powerWatts && std::isfinite(*b.powerWatts) ? q(cformat("%.1f W", {std::fabs(*b.powerWatts)})) : QStringLiteral("—");
    rows.push_back(hwRow({miniFigure(QString::number(b.fullChargeCapacity) + QStringLiteral(" mAh"), L("满充容量")), nullptr,
                          miniFigure(QString::number(b.designCapacity) + QStringLiteral(" mAh"), L("设计容量")), nullptr,
                          miniFigure(power, L("功率"))}));

    const auto advice = hw::batteryAdvice(b.healthPercent, b.cycleCount);
    auto* adviceRow = hwRow(
        {new SymbolView(advice.symbol, 11, advice.color), wrapping(q(advice.text), OFont::caption.font(), OColor::textSecondary)},
        8);
    // The margins go through the row's own layout, so hwRow must keep returning a widget that has
    // one.
    adviceRow->layout()->setContentsMargins(0, 2, 0, 2);
    adviceRow->setObjectName(QStringLiteral("batteryAdvice"));
    rows.push_back(adviceRow);

    // A line needs two points. With fewer, the hint below appears only for a known power under
    // 0.05 W, the values the figure above prints as 0.0 W: 0.04 brings the hint, 2.5 brings
    // neither chart nor hint, and so does a missing reading.
    if (powerHistory.size() >= 2) {
        // The colours follow the present charging state and apply to the whole line, earlier
        // samples included.
        const ODynColors colors =
            b.isCharging ? ODynColors{OColor::success, OColor::accentTeal} : ODynColors{OColor::warning, OColor::accentPink};
        auto* chart = new OLineChart(hw::powerTrend(powerHistory), colors, {.fill = true});
        chart->setFixedHeight(28);
        chart->setAccessibleName(L("电池功率趋势"));
        chart->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        auto* trend = new QWidget;
        auto* t = new QHBoxLayout(trend);
        t->setContentsMargins(0, 0, 0, 0);
        t->setSpacing(8);
        t->addWidget(new OLabel(L("功率趋势"), sized(9), OColor::textTertiary), 0, Qt::AlignVCenter);
        t->addWidget(chart, 1);
        rows.push_back(trend);
    } else if (b.powerWatts && std::isfinite(*b.powerWatts) && std::fabs(*b.powerWatts) < 0.05) {
        rows.push_back(new OLabel(L("充放电时显示功率趋势"), sized(9), OColor::textTertiary));
    }
    return rows;
}

std::vector<QWidget*> memory(const std::optional<SystemSnapshot>& snapshot, const HardwareViewModel& vm) {
    std::vector<QWidget*> rows;
    // This line comes from the profile and the details, not from the snapshot, so it is there
    // before the first snapshot arrives.
    auto* line = new OLabel(q(hw::memorySpecText(vm.profile(), vm.details())), OFont::bodyEmphasis.font(), OColor::textPrimary,
                            OLabel::Options{.oneLine = true, .elide = Qt::ElideRight});
    // Ignoring the width hint lets a long specification be elided on the right; otherwise its full
    // length would push the card wider.
    line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    rows.push_back(leadRow(
        line, snapshot ? label(q(usagePercentText(snapshot->memoryUsedFraction())), OFont::mono, OColor::memApp()) : nullptr, 8));

    if (snapshot) {
        const auto& s = *snapshot;
        // A total of 0 is raised to 1 to keep the divisions below from dividing by zero. With 16
        // GB in total and 4 GB of app memory, that segment gets 0.25 of the bar.
        const double total = static_cast<double>(std::max<std::int64_t>(s.memoryTotal, 1));
        struct Part {
            const char* label;
            std::int64_t bytes;
            ODynColor color;
        };
        // One table feeds both the bar and the legend, so order and colours agree between them.
        // The position in the table is also the segment's id, so reordering the entries renumbers
        // the segments.
        const Part parts[] = {{"应用内存", s.memoryApp, OColor::memApp()},
                              {"联动内存", s.memoryWired, OColor::memWired()},
                              {"已压缩", s.memoryCompressed, OColor::memCompressed},
                              {"其他", s.memoryOther, OColor::memOther()},
                              {"缓存文件", s.memoryCached, OColor::memCached()}};
        QList<OSegmentBar::Segment> segments;
        for (int i = 0; i < static_cast<int>(std::size(parts)); ++i)
            segments.push_back({i, static_cast<double>(parts[i].bytes) / total, parts[i].color});
        auto* bar = new OSegmentBar(segments, 10);
        auto* barBox = hwColumn({bar}, 0, QMargins(0, 2, 0, 0));
        rows.push_back(barBox);
        rows.push_back(new ODivider);
        for (const auto& part : parts)
            rows.push_back(hwRow({new HwDot(7, part.color), label(L(part.label), OFont::caption, OColor::textSecondary), nullptr,
                                  label(q(formattedMemory(part.bytes)), OFont::mono, OColor::textPrimary)},
                                 8));
        // A total of 0 means there is no swap to report, and the row is left out rather than shown
        // as zero of zero.
        if (s.swapTotal > 0)
            rows.push_back(
                metricRow(L("交换区"), q(oLocF("%@ / %@", {formattedMemory(s.swapUsed), formattedMemory(s.swapTotal)}))));
        const auto pressure = hw::pressureBadge(s.memoryPressure);
        rows.push_back(labelledRow(L("内存压力"), {new OBadge(q(pressure.text), pressure.color)}));
    } else {
        rows.push_back(new OSkeletonRows(4));
    }

    // Stands outside the snapshot branch, so these lines can also appear under the skeleton. The
    // divider is added only when at least one of the two texts follows it.
    if (const auto& d = vm.details(); d && (!d->memoryManufacturer.empty() || !d->memorySlots.empty())) {
        rows.push_back(new ODivider);
        if (!d->memoryManufacturer.empty()) rows.push_back(metricRow(L("制造商"), q(d->memoryManufacturer)));
        if (!d->memorySlots.empty()) rows.push_back(metricRow(L("插槽"), q(d->memorySlots)));
    }
    return rows;
}

std::vector<QWidget*> storage(const HardwareViewModel& vm) {
    std::vector<QWidget*> rows;
    // An empty list is treated as not read yet, so it gives a skeleton and not a notice.
    if (vm.storage().empty()) {
        rows.push_back(new OSkeletonRows(3));
        return rows;
    }
    for (const auto& v : hw::listedVolumes(vm.storage())) {
        std::vector<QWidget*> header{label(q(v.name), OFont::bodyEmphasis, OColor::textPrimary), nullptr};
        // The health and TRIM badges, and the drive details further down, are for internal volumes
        // only; an external one shows just its name, model, bar and free space.
        if (v.isInternal) {
            const auto smart = hw::smartBadge(v.smartHealth, v.smartText);
            header.push_back(new OBadge(q(smart.text), smart.color));
            if (v.trimEnabled == true) header.push_back(new OBadge(QStringLiteral("TRIM"), OColor::accentTeal));
        }
        std::vector<QWidget*> block{
            hwRow(std::move(header), 6), label(q(oLoc(v.model)), OFont::caption, OColor::textSecondary),
            new ODiskBar(v.usedFraction(), QString(), {.height = 8}),
            label(q(oLocF("%@ 可用 / %@", {formattedBytes(v.space.available), formattedBytes(v.space.total)})), OFont::caption,
                  OColor::textTertiary)};
        if (v.isInternal) {
            // The SMART record comes first because it carries its own temperature. Only without it
            // does the drive's sensor reading get a row, and with neither the block ends at the
            // free space line.
            if (const auto& smart = vm.smart()) {
                block.push_back(new ODivider);
                block.push_back(metricRow(L("剩余寿命"), QString::number(hw::lifeRemaining(*smart)) + QLatin1Char('%')));
                block.push_back(hwRow({miniFigure(q(cformat("%.1f TB", {smart->terabytesWritten})), L("已写入")), nullptr,
                                       miniFigure(q(oLocF("%d 小时", {smart->powerOnHours})), L("通电时长")), nullptr,
                                       miniFigure(QString::number(smart->temperature) + QStringLiteral("°C"), L("温度"))},
                                      16));
                // The warning is an extra row under the figures, which stay visible; hw::lowLife
                // alone decides when it appears.
                if (hw::lowLife(*smart)) {
                    auto* warn = hwRow(
                        {new SymbolView("exclamationmark.triangle.fill", 11, OColor::warning),
                         wrapping(L("固态硬盘剩余寿命偏低，建议及时备份重要数据"), OFont::caption.font(), OColor::textSecondary)},
                        8);
                    warn->setObjectName(QStringLiteral("lowLifeWarning"));
                    block.push_back(warn);
                }
            } else if (auto t = vm.temperature(TempReading::Category::ssd)) {
                block.push_back(new ODivider);
                block.push_back(labelledRow(L("固态温度"), {label(q(hw::celsiusText(*t)), OFont::mono, hw::tempColor(*t))}));
            }
        }
        auto* col = hwColumn(std::move(block), 8, QMargins(0, 2, 0, 2));
        col->setObjectName(QStringLiteral("volume"));
        rows.push_back(col);
    }
    return rows;
}

std::vector<QWidget*> thermal(const HardwareViewModel& vm) {
    using C = TempReading::Category;
    std::vector<QWidget*> rows;
    const auto cpu = vm.temperature(C::cpu);
    const auto gpu = vm.temperature(C::gpu);
    const auto ssd = vm.temperature(C::ssd);
    std::optional<double> bat;
    // The battery's temperature is part of the battery record, while the other three are looked up
    // by sensor category. It stays empty when either the record or its temperature is missing.
    if (const auto& b = vm.battery(); b && b->temperature) bat = *b->temperature;
    // The notice needs all four readings to be missing. It does not replace the rows below, which
    // still follow with dashes.
    if (!cpu && !gpu && !ssd && !bat) rows.push_back(label(L("此机型不提供温度读数"), OFont::caption, OColor::textTertiary));
    rows.push_back(tempRow(L("处理器"), cpu));
    rows.push_back(tempRow(QStringLiteral("GPU"), gpu));
    rows.push_back(tempRow(L("固态硬盘"), ssd));
    rows.push_back(tempRow(L("电池"), bat));
    // Read apart from the temperatures, so this row has a value to show even when the four above
    // are dashes.
    const auto word = hw::thermalWord(vm.thermal());
    rows.push_back(
        labelledRow(L("热压力"), {hwRow({new HwDot(7, word.color), label(q(word.text), OFont::mono, word.color)}, 5)}));
    if (!vm.fans().empty()) {
        rows.push_back(new ODivider);
        for (const auto& fan : vm.fans()) rows.push_back(fanRow(fan));
    }
    return rows;
}

std::vector<QWidget*> gpu(const std::optional<SystemSnapshot>& snapshot, const HardwareViewModel& vm) {
    // No adapter at all: say so, with no load ring to read.
    if (vm.gpu() && !vm.gpu()->adapterFound) {
        auto* none = label(q(hw::gpuModelText(vm.gpu())), OFont::body, OColor::textSecondary);
        none->setObjectName(QStringLiteral("gpuAbsent"));
        return {none};
    }
    const auto util = hw::gpuUtilisation(snapshot, vm.gpu());
    // The ring needs a finite fill, so a missing or non-finite load is drawn as 0. For a missing
    // load the dash in the centre tells it apart from a real 0 %.
    const double progress = util && std::isfinite(*util) ? *util : 0.0;
    const QString center = util ? q(usagePercentText(*util)) : QStringLiteral("—");
    auto* ring = new ORingGauge(progress, OColor::gpuGauge(progress), {.size = 96, .lineWidth = 10},
                                ringCenter(center, oHeadline(), QString()));
    ring->setFixedSize(96, 96);
    std::vector<QWidget*> facts{metricRow(L("型号"), q(hw::gpuModelText(vm.gpu())))};
    // The core count and the memory in use get a row only when known, while the model row above is
    // always there.
    if (vm.gpu() && vm.gpu()->coreCount) facts.push_back(metricRow(L("核心"), QString::number(*vm.gpu()->coreCount)));
    if (vm.gpu() && vm.gpu()->inUseMemoryBytes)
        facts.push_back(metricRow(L("显存占用"), q(formattedBytes(*vm.gpu()->inUseMemoryBytes))));
    return {ringBeside(ring, hwColumn(std::move(facts), 8))};
}

std::vector<QWidget*> network(const std::vector<NetworkInterfaceInfo>& interfaces, const std::optional<WiFiInfo>& wifi) {
    std::vector<QWidget*> rows;
    // Counts the interfaces shown, not those passed over, so dividers fall only between blocks:
    // when the first entry is inactive, the second still starts without one.
    int n = 0;
    // The owner is a position in the full list, so the loop walks that list by index and skips
    // inactive entries on the way. Filtering them out beforehand would shift the positions and
    // match the wrong adapter.
    const auto owner = hw::wifiOwner(interfaces, wifi);
    for (std::size_t index = 0; index < interfaces.size(); ++index) {
        const auto& i = interfaces[index];
        if (!i.isActive) continue;
        if (n++ > 0) rows.push_back(new ODivider);
        // The Wi-Fi record belongs to one adapter: a second wireless adapter (or a wired one)
        // never shows it.
        const bool isWifi = owner == index;
        auto* icon = new QWidget;
        // A fixed width for the icon makes the names line up, however wide each symbol is.
        icon->setFixedWidth(18);
        auto* il = new QHBoxLayout(icon);
        il->setContentsMargins(0, 0, 0, 0);
        il->addWidget(new SymbolView(std::string(NetworkInterfaceInfo::icon(i.type)), 12, OColor::accentTeal), 0,
                      Qt::AlignCenter);
        auto* name = new OLabel(q(i.displayName), OFont::bodyEmphasis.font(), OColor::textPrimary,
                                OLabel::Options{.oneLine = true, .elide = Qt::ElideRight});
        std::vector<QWidget*> header{icon, name, nullptr};
        if (isWifi && wifi && wifi->txRate)
            header.push_back(label(q(hw::linkRateText(*wifi->txRate)), OFont::mono, OColor::textSecondary));
        std::vector<QWidget*> block{hwRow(std::move(header), 8)};
        // Each address has a row only when the interface has one, in a field whose text can be
        // selected.
        if (i.ipv4) block.push_back(netIDRow(QStringLiteral("IPv4"), q(*i.ipv4)));
        if (i.ipv6) block.push_back(netIDRow(QStringLiteral("IPv6"), q(*i.ipv6)));
        if (i.macAddress) block.push_back(netIDRow(QStringLiteral("MAC"), q(*i.macAddress)));
        // The three fields are independent: a record with a channel but no network name still
        // shows the channel.
        if (isWifi && wifi) {
            if (wifi->ssid) block.push_back(metricRow(L("网络名称"), q(*wifi->ssid)));
            if (wifi->channel) block.push_back(metricRow(L("信道"), QString::number(*wifi->channel)));
            if (wifi->rssi) block.push_back(metricRow(L("信号"), QString::number(*wifi->rssi) + QStringLiteral(" dBm")));
        }
        auto* col = hwColumn(std::move(block), 4, QMargins(0, 2, 0, 2));
        col->setObjectName(QStringLiteral("interface"));
        rows.push_back(col);
    }
    // Dividers are added only for active interfaces, so an empty list here means that none was
    // active.
    if (rows.empty()) rows.push_back(label(L("无活动网络接口"), OFont::caption, OColor::textTertiary));
    return rows;
}

// Gives one block per display in the order received. An empty list returns no rows and no notice,
// unlike network().
std::vector<QWidget*> displays(const std::vector<DisplayInfo>& displays) {
    std::vector<QWidget*> rows;
    for (const auto& d : displays) {
        std::vector<QWidget*> header{label(q(d.name), OFont::bodyEmphasis, OColor::textPrimary)};
        if (d.isBuiltin) header.push_back(new OBadge(L("内建"), OColor::accentTeal));
        if (d.isHDR) header.push_back(new OBadge(QStringLiteral("HDR"), OColor::auroraViolet));
        if (d.proMotion) header.push_back(new OBadge(QStringLiteral("ProMotion"), OColor::metricGPU().front()));
        // The flexible space comes after the badges, so they stay beside the name and the refresh
        // rate moves to the right edge.
        header.push_back(nullptr);
        header.push_back(label(QString::number(d.refreshHz) + QStringLiteral(" Hz"), OFont::mono, OColor::textSecondary));
        std::vector<QWidget*> block{hwRow(std::move(header), 8), metricRow(L("原生分辨率"), q(d.resolutionText())),
                                    metricRow(L("缩放"), q(d.scaledText()))};
        if (d.diagonalInches) block.push_back(metricRow(L("尺寸"), q(oLocF("%.1f 英寸", {*d.diagonalInches}))));
        auto* col = hwColumn(std::move(block), 3, QMargins(0, 2, 0, 2));
        col->setObjectName(QStringLiteral("display"));
        rows.push_back(col);
    }
    return rows;
}

std::vector<QWidget*> sensors(const std::vector<TempReading>& temps) {
    std::vector<QWidget*> rows;
    // One section per group, each with a title over a grid of two columns. No readings are checked
    // for here, so the card has just the sections hw::sensorGroups returns.
    for (const auto& group : hw::sensorGroups(temps)) {
        QFont titleFont = sized(10, QFont::DemiBold);
        titleFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
        auto* section = new QWidget;
        auto* v = new QVBoxLayout(section);
        v->setContentsMargins(0, 1, 0, 1);
        v->setSpacing(8);
        // Upper case is applied after the translation, so the lookup uses the title as it is;
        // Chinese text is unaffected.
        v->addWidget(new OLabel(q(oLoc(group.title)).toUpper(), titleFont, OColor::textTertiary));
        auto* grid = new QGridLayout;
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setHorizontalSpacing(16);
        grid->setVerticalSpacing(8);
        // Equal stretch for both columns keeps the cells the same width, together with the names'
        // ignored width hint below: a long name is elided and does not widen its column.
        grid->setColumnStretch(0, 1);
        grid->setColumnStretch(1, 1);
        int index = 0;
        for (const auto& t : group.readings) {
            auto* name = new OLabel(q(oLoc(t.name)), OFont::caption.font(), OColor::textSecondary,
                                    OLabel::Options{.oneLine = true, .elide = Qt::ElideRight});
            name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
            auto* top = leadRow(name, label(q(hw::celsiusText(t.celsius)), OFont::mono, hw::tempColor(t.celsius)), 4);
            // The bar runs from 0 to 100 degrees: 65 fills 0.65, 110 is held at 1 and -5 at 0. The
            // finite check comes first because std::clamp would let a NaN through.
            const double fraction = std::isfinite(t.celsius) ? std::clamp(t.celsius / 100.0, 0.0, 1.0) : 0.0;
            auto* cell = hwColumn(
                {top,
                 new HwBar(fraction, {.height = 4, .fill = {hw::tempColor(t.celsius)}, .minimumFill = 2, .mark = std::nullopt})},
                3);
            cell->setObjectName(QStringLiteral("sensorCell"));
            // Fills the grid row by row: index 3 goes to row 1, column 1. With an odd number of
            // readings the last right-hand place stays empty.
            grid->addWidget(cell, index / 2, index % 2);
            ++index;
        }
        // The grid was made without a parent; adding it here gives it to the section's layout, and
        // the section becomes the parent of its cells.
        v->addLayout(grid);
        section->setObjectName(QStringLiteral("sensorGroup"));
        rows.push_back(section);
    }
    return rows;
}

} // namespace ovra::hwcards
