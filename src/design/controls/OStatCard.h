#pragma once

#include "design/tokens/ODynColor.h"

#include <QWidget>

#include <string>

namespace ovra {

class HoverLift;
class OIconTile;

// A raised card with a gradient icon tile over a figure and a caption; lifts 2 points under the
// pointer.
class OStatCard : public QWidget {
    Q_OBJECT
public:
    OStatCard(std::string icon, ODynColors iconColors, QString value, QString label, QWidget* parent = nullptr);

    OIconTile* tile() const { return tile_; }
    HoverLift* lift() const { return lift_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString value_;
    QString label_;
    OIconTile* tile_;
    HoverLift* lift_;
};

} // namespace ovra
