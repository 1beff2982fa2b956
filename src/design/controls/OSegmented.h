#pragma once

#include "design/motion/OMotion.h"

#include <QRectF>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class QAbstractButton;

namespace ovra {

class OTicker;

// A segmented control: a track of a few segments (texts or small glyphs), one of them chosen.
// Each segment is a focusable button with its own accessible name; a click, or an arrow key
// on the focused segment, chooses it and emits changed. GUI thread only.
class OSegmented : public QWidget {
    Q_OBJECT
public:
    // Draws a segment's symbol into `rect` in `color`.
    using Glyph = std::function<void(QPainter& p, const QRectF& rect, const QColor& color)>;
    struct Segment {
        QString text;
        Glyph glyph;            // drawn instead of the text when set
        QString accessibleName; // empty: the text
    };

    enum class Sizing {
        shared,  // the control is `width` wide and the segments share it equally
        content, // each segment as wide as its text (plus room) or `glyphWidth`
        stretch, // at least as wide as by content; the segments share whatever width it gets
    };
    enum class Shape {
        rounded,    // track and knob with round corners
        continuous, // track and knob with continuous corners, the knob's outline inside it
        capsule,    // an outlined capsule track with tinted capsule knobs
    };
    struct Options {
        Sizing sizing = Sizing::shared;
        int width = 260; // of the whole control, shared sizing
        int height = 28;
        double inset = 0.5;  // from the control's edge to the segments
        double spacing = 0;  // between segments
        int glyphWidth = 30; // of a glyph segment sized by content
        double glyphSize = 12;
        Shape shape = Shape::rounded;
        double trackOpacity = 1;
        double knobInset = 2;        // from a segment's edge to its knob
        bool lighterUnchosen = true; // texts not chosen in the lighter caption font
        bool brandGlyph = false;     // the chosen glyph in the brand colour (else the text colour)
        OAnimation animation;        // a choice moves the knob along it (no duration: at once)
    };

    OSegmented(std::vector<Segment> segments, int selected, Options options, QWidget* parent = nullptr);
    // Text segments with the default look.
    OSegmented(const QStringList& texts, int selected, Options options, QWidget* parent = nullptr);

    int count() const { return static_cast<int>(segments_.size()); }
    int selected() const { return selected_; }
    // Chooses a segment as a click does: moves the knob and emits changed when it moves.
    void choose(int index);
    // Moves the knob to a segment without emitting changed (to follow a value changed
    // elsewhere); along the running transaction's animation.
    void setSelected(int index);
    // The button of segment i (focus, accessible name, clicks).
    QAbstractButton* segment(int index) const;
    // How far the knob shows on segment i now, 0...1.
    double highlight(int index) const;

    // The segments' rectangles in a control `width` wide; `contentWidths` are the segments'
    // widths when sized by content (plain data: painting and hit-testing read the same).
    static std::vector<QRectF> segmentRects(const Options& options, double width, const std::vector<double>& contentWidths);
    // The control's width when sized by content.
    static int contentWidth(const Options& options, const std::vector<double>& contentWidths);
    std::vector<QRectF> segmentRects() const;
    QSize sizeHint() const override;

signals:
    void changed(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    std::vector<double> contentWidths() const;
    void placeSegments();
    std::vector<Segment> segments_;
    Options options_;
    int selected_;
    std::vector<QAbstractButton*> buttons_;
    std::vector<OAnimatedValue> chosen_;
    OTicker* ticker_ = nullptr;
};

} // namespace ovra
