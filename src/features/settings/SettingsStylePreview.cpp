#include "features/settings/SettingsStylePreview.h"

#include "design/OFont.h"
#include "design/OSymbol.h"

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace ovra::SettingsStylePreview {

namespace {

StylePreviewPainter& installed() {
    static StylePreviewPainter painter;
    return painter;
}

QFont valueFont(double size) {
    return OFontToken{std::max(1.0, std::floor(size + 0.5)), QFont::DemiBold}.font();
}

const QString kValue = QStringLiteral("42%");

void drawChip(QPainter& p, const QRectF& r, const QColor& fg) {
    QColor fill = fg;
    fill.setAlphaF(0.09);
    QColor stroke = fg;
    stroke.setAlphaF(0.3);
    p.setPen(QPen(stroke, 1));
    p.setBrush(fill);
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 3.5, 3.5);
}

void builtIn(QPainter& p, const QRectF& rect, const StylePreviewRequest& req, const QColor& fg) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const double spacing = 2;
    const QSizeF graphic(22, 12);
    const double chipPadH = 2.5, chipPadV = 1;
    const bool iconValue = req.style == "iconValue";
    const bool valueOnly = req.style == "valueOnly";
    const double textSize = valueOnly ? 11 : iconValue ? 9.5 : 9;
    const QFont font = valueFont(textSize);
    const double textW = QFontMetricsF(font).horizontalAdvance(kValue);

    double leadW = 0;
    bool chipped = false;
    if (iconValue)
        leadW = 10;
    else if (req.style == "graph") {
        leadW = graphic.width() + 2 * chipPadH;
        chipped = true;
    } else if (req.style == "rich") {
        chipped = req.icon == "cpu";
        leadW = chipped ? graphic.width() + 2 * chipPadH : 12;
    } else if (req.style == "ring")
        leadW = 12;
    const double total = leadW + (leadW > 0 ? spacing : 0) + textW;
    double x = rect.center().x() - total / 2;
    const double cy = rect.center().y();

    if (leadW > 0) {
        const QRectF lead(x, cy - (chipped ? graphic.height() / 2 + chipPadV : 6), leadW,
                          chipped ? graphic.height() + 2 * chipPadV : 12);
        if (chipped) drawChip(p, lead, fg);
        const QRectF box = chipped ? QRectF(lead.x() + chipPadH, lead.y() + chipPadV, graphic.width(), graphic.height()) : lead;
        if (iconValue) {
            OSymbol::draw(p, QRectF(lead.x(), cy - 5, 10, 10), req.icon, fg);
        } else if (req.style == "graph") {
            const auto pts = sparkPoints(sparkSample(), box);
            QPainterPath path;
            for (std::size_t i = 0; i < pts.size(); ++i) i == 0 ? path.moveTo(pts[i]) : path.lineTo(pts[i]);
            p.setPen(QPen(fg, 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.setBrush(Qt::NoBrush);
            p.drawPath(path);
        } else if (req.style == "rich" && chipped) {
            const auto bars = histoBars(histoSample(), box);
            const auto& values = histoSample();
            p.setPen(Qt::NoPen);
            for (std::size_t i = 0; i < bars.size(); ++i) {
                QColor c = fg;
                c.setAlphaF(0.4 + 0.6 * values[i]);
                p.setBrush(c);
                p.drawRoundedRect(bars[i], 0.5, 0.5);
            }
        } else if (req.style == "rich") {
            QColor back = fg;
            back.setAlphaF(0.25);
            p.setPen(Qt::NoPen);
            p.setBrush(back);
            p.drawEllipse(box.adjusted(1, 1, -1, -1));
            p.setBrush(fg);
            p.drawPie(box.adjusted(1, 1, -1, -1), 90 * 16, static_cast<int>(-pieFraction * 360 * 16));
        } else { // ring
            QColor back = fg;
            back.setAlphaF(0.25);
            const QRectF r = box.adjusted(2, 2, -2, -2);
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(back, 2));
            p.drawEllipse(r);
            p.setPen(QPen(fg, 2, Qt::SolidLine, Qt::RoundCap));
            p.drawArc(r, 90 * 16, static_cast<int>(-pieFraction * 360 * 16));
        }
        x += leadW + spacing;
    }
    p.setPen(fg);
    p.setFont(font);
    p.drawText(QRectF(x, rect.top(), textW + 1, rect.height()), Qt::AlignVCenter | Qt::AlignLeft, kValue);
    p.restore();
}

} // namespace

const std::vector<double>& sparkSample() {
    static const std::vector<double> s{0.3, 0.5, 0.34, 0.62, 0.42, 0.72, 0.5, 0.82};
    return s;
}

const std::vector<double>& histoSample() {
    static const std::vector<double> s{0.4, 0.7, 0.45, 0.9, 0.55, 0.8, 0.5};
    return s;
}

std::vector<QPointF> sparkPoints(const std::vector<double>& pts, const QRectF& box) {
    std::vector<QPointF> out;
    const auto n = pts.size();
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double x = n > 1 ? static_cast<double>(i) * box.width() / static_cast<double>(n - 1) : 0.0;
        out.emplace_back(box.left() + x, box.top() + (1.0 - pts[i]) * box.height());
    }
    return out;
}

std::vector<QRectF> histoBars(const std::vector<double>& bars, const QRectF& box) {
    constexpr double barW = 2, gap = 1.5;
    std::vector<QRectF> out;
    if (bars.empty()) return out;
    const double rowW = static_cast<double>(bars.size()) * barW + static_cast<double>(bars.size() - 1) * gap;
    double x = box.center().x() - rowW / 2;
    for (const double v : bars) {
        const double h = std::max(v * box.height(), 2.0);
        out.emplace_back(x, box.bottom() - h, barW, h);
        x += barW + gap;
    }
    return out;
}

const char* shortTitle(std::string_view style) {
    if (style == "iconValue") return "图标";
    if (style == "valueOnly") return "数值";
    if (style == "graph") return "迷你图";
    if (style == "rich") return "可视化";
    if (style == "ring") return "圆环";
    return "";
}

const char* longTitle(std::string_view style) {
    if (style == "iconValue") return "图标 + 数值";
    if (style == "valueOnly") return "仅数值";
    if (style == "graph") return "迷你图 + 数值";
    if (style == "rich") return "可视化 + 数值";
    if (style == "ring") return "圆环 + 数值";
    return "";
}

void setPainter(StylePreviewPainter painter) { installed() = std::move(painter); }

void paint(QPainter& p, const QRectF& rect, const StylePreviewRequest& request, const QColor& foreground) {
    if (const auto& custom = installed())
        custom(p, rect, request, foreground);
    else
        builtIn(p, rect, request, foreground);
}

} // namespace ovra::SettingsStylePreview
