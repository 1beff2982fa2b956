#pragma once
#include "design/tokens/ODynColor.h"

#include <QFont>
#include <QImage>
#include <QWidget>

#include <vector>

namespace ovra {

// A ring gauge drawn at its value (no easing) with up to two centre lines.
class LiveRing : public QWidget {
    Q_OBJECT
public:
    struct Line {
        QString text;
        QFont font;
        ODynColor color;
        bool shrink = false; // may shrink to half its size to fit
    };
    struct Options {
        double size = 96; // outer diameter
        double lineWidth = 9;
    };

    explicit LiveRing(Options options, QWidget* parent = nullptr);
    void set(double progress, const ODynColors& colors, std::vector<Line> lines);
    double progress() const { return progress_; }
    const std::vector<Line>& lines() const { return lines_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double size_, lineWidth_;
    double progress_ = 0;
    ODynColors colors_;
    std::vector<Line> lines_;
    std::vector<QFont> fitted_; // lines_' fonts, shrunk to fit; measured again when they change
    // The ring's still layers (track, tint, inner glow) for the colours and appearance below.
    QImage base_;
    QList<QColor> baseColors_;
    bool baseDark_ = false;
};

} // namespace ovra
