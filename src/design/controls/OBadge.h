#pragma once

#include "design/tokens/ODynColor.h"

#include <QWidget>

namespace ovra {

// A capsule tag: text and a 15 % tint, both in one colour.
class OBadge : public QWidget {
    Q_OBJECT
public:
    OBadge(QString text, ODynColor color, QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return text_; }
    ODynColor color() const { return color_; }

    static constexpr double paddingH = 8;
    static constexpr double paddingV = 3;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    ODynColor color_;
};

} // namespace ovra
