#pragma once

#include <QWidget>

#include <optional>

namespace ovra {

class OTicker;

// A loading placeholder block with a light band sweeping across it every 1.3 s (plain with
// reduce motion on). Hidden from assistive technology.
class OSkeleton : public QWidget {
    Q_OBJECT
public:
    struct Options {
        std::optional<double> width = std::nullopt; // none: as wide as the layout makes it
        double height = 11;
        double cornerRadius = 4;
    };

    explicit OSkeleton(Options options, QWidget* parent = nullptr);

    static constexpr double sweepPeriod = 1.3;
    bool shimmering() const { return sweepStart_.has_value(); }
    // The band's left edge for a block of width w at phase 0...1 of the sweep.
    static double bandOffset(double w, double phase) { return -0.6 * w + phase * 1.6 * w; }
    // How fast the band moves across a block of width w (pixels a second).
    static double sweepSpeed(double w) { return 1.6 * w / sweepPeriod; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    std::optional<double> width_;
    double height_;
    double radius_;
    std::optional<double> sweepStart_;
    OTicker* ticker_;
};

// Placeholder text lines: full-width lines and a short last one, read as one "加载中" element.
class OSkeletonRows : public QWidget {
    Q_OBJECT
public:
    explicit OSkeletonRows(int count, QWidget* parent = nullptr);
    QList<OSkeleton*> lines() const { return lines_; }

private:
    QList<OSkeleton*> lines_;
};

} // namespace ovra
