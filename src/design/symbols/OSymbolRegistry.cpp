/*
 * Holds the symbols by name and draws them. The constructor fills the design set, extend adds
 * further sets under the lock, and draw looks a symbol up through find, then runs it directly on
 * the target or through a layer of its own.
 */
#include "design/symbols/OSymbolRegistry.h"

#include "design/symbols/OSymbolPen.h"
#include "design/symbols/OSymbolSets.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace ovra {

OSymbolRegistry::OSymbolRegistry() {
    addInterfaceSymbols(design_);
    addFileSymbols(design_);
    addDeviceSymbols(design_);
    addCareSymbols(design_);
}

OSymbolRegistry& OSymbolRegistry::shared() {
    static OSymbolRegistry registry;
    return registry;
}

void OSymbolRegistry::extend(std::string_view name, Set symbols) {
    std::unique_lock lock(mutex_);
    // A set already present is kept, not replaced, because find hands out pointers into it that
    // are used after the lock is gone.
    if (sets_.find(name) == sets_.end()) sets_.emplace(std::string(name), std::move(symbols));
}

bool OSymbolRegistry::hasSet(std::string_view name) const {
    std::shared_lock lock(mutex_);
    return sets_.find(name) != sets_.end();
}

const OSymbolRegistry::Symbol* OSymbolRegistry::find(std::string_view name, std::string_view set) const {
    if (!set.empty()) {
        std::shared_lock lock(mutex_);
        if (const auto s = sets_.find(set); s != sets_.end())
            if (const auto it = s->second.find(name); it != s->second.end()) return &it->second;
    }
    // The design set is read without the lock because it is written only in the constructor.
    const auto it = design_.find(name);
    return it == design_.end() ? nullptr : &it->second;
}

QStringList OSymbolRegistry::names() const {
    QStringList out;
    for (const auto& [name, symbol] : design_) out << QString::fromStdString(name);
    return out;
}

void OSymbolRegistry::draw(QPainter& p, const QRectF& rect, std::string_view name, const QColor& color,
                           std::string_view set) const {
    const double side = std::min(rect.width(), rect.height());
    // Written as a negation so that a side that is not a number returns here too.
    if (!(side > 0)) return;
    // The root of the determinant is the mean scale of the transform: a side of 16 under a scale
    // of 2 has a determinant of 4 and gives 32 pixels.
    const double device = side * std::sqrt(std::abs(p.worldTransform().determinant()));
    const Symbol* symbol = find(name, set);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(rect.center().x() - side / 2, rect.center().y() - side / 2);
    p.scale(side / 24.0, side / 24.0);
    if (symbol && symbol->canvas == Canvas::direct) {
        OSymbolPen pen{p, color};
        symbol->draw(pen);
        p.restore();
        return;
    }
    // Cut-outs clear pixels, so each symbol is composed on its own layer.
    const int px = std::clamp(static_cast<int>(std::ceil(device)), 8, 1024);
    QImage layer(px, px, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        // The scope ends the layer's painter before the layer is drawn onto the target.
        QPainter lp(&layer);
        lp.setRenderHint(QPainter::Antialiasing);
        lp.scale(px / 24.0, px / 24.0);
        OSymbolPen pen{lp, color};
        if (symbol) {
            symbol->draw(pen);
        } else {
            lp.setBrush(Qt::NoBrush);
            lp.setPen(QPen(color, 2, Qt::DotLine, Qt::RoundCap));
            lp.drawEllipse(QPointF(12, 12), 8.5, 8.5);
        }
    }
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The target is still scaled to the grid, so 24 x 24 fills the square whatever the layer's
    // pixel count; smoothing covers the difference left by rounding and the clamp.
    p.drawImage(QRectF(0, 0, 24, 24), layer);
    p.restore();
}

} // namespace ovra
