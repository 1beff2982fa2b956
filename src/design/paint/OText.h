#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;

namespace ovra {

// Single-line and wrapped text drawing shared by the painted components.
struct OText {
    // One line, truncated at its end ("…") when wider than the rectangle.
    static void line(QPainter& p, const QRectF& rect, const QString& text, const QFont& font, const QColor& color,
                     Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter);
    static QString elided(const QString& text, const QFont& font, double width);
    static double width(const QString& text, const QFont& font);
    static double height(const QFont& font);
};

} // namespace ovra
