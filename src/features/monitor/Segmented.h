#pragma once
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

namespace ovra {

// A segmented picker of texts or small glyphs; one segment is chosen.
class Segmented : public QWidget {
    Q_OBJECT
public:
    struct Segment {
        QString text;
        std::string glyph; // "bars", "rings" or "heat": drawn instead of text
        QString accessibleName;
    };
    Segmented(std::vector<Segment> segments, int current, std::function<void(int)> onChoose, QWidget* parent = nullptr);
    int current() const { return current_; }
    void setCurrent(int index);
    int count() const { return static_cast<int>(segments_.size()); }
    // Segment rectangles in this widget (hit-testing and painting read the same).
    std::vector<QRectF> segmentRects() const;
    // Chooses segment i as a click does.
    void choose(int index);
    // Segments share the whole width equally (the page's tab bar).
    void setStretch(bool on);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    std::vector<double> segmentWidths() const;
    std::vector<Segment> segments_;
    int current_;
    std::function<void(int)> onChoose_;
    bool stretch_ = false;
};

} // namespace ovra
