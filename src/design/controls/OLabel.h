#pragma once

#include "design/tokens/ODynColor.h"

#include <QLabel>

namespace ovra {

// A plain-text label in a colour token, resolved for the appearance at every paint.
// By default a QLabel: one line, or wrapped after setWordWrap(true). A one-line label
// (Options::oneLine) draws its text itself: when narrower than the text it first shrinks the
// font down to `minScale` of its size, then shortens the text with "…" at `elide`, and gives
// the whole text as its tooltip. GUI thread only.
class OLabel : public QLabel {
    Q_OBJECT
public:
    struct Options {
        bool oneLine = false;
        Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
        // Where a one-line label shortens its text; with none it keeps its width and, when made
        // narrower all the same, shortens at its end.
        Qt::TextElideMode elide = Qt::ElideNone;
        double minScale = 1; // shrink down to this share of the size before shortening
        // A wrapped label sized as a plain QLabel: it breaks its lines at the width QLabel
        // chooses for wrapped text rather than preferring its text on one line.
        bool plainWrap = false;
        bool operator==(const Options&) const = default;
    };

    OLabel(const QString& text, const QFont& font, ODynColor color, QWidget* parent = nullptr);
    OLabel(const QString& text, const QFont& font, ODynColor color, Options options, QWidget* parent = nullptr);

    ODynColor color() const { return color_; }
    void setColor(ODynColor color);
    // Gives any label the text colour `c`; an unchanged colour sets nothing, so costs no repaint.
    static void tint(QLabel* label, const QColor& c);
    const Options& options() const { return options_; }
    // The text as drawn in the current width: whole, or shortened by a one-line label.
    QString shownText() const;

    // A wrapped label prefers its text on one line, up to its maximum width, and the height
    // that width needs. Its height for a width is the height at the width it will really take,
    // so a layout that places it by alignment (narrower than the column) leaves no line cut off.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int preferredWidth() const;
    QFont shownFont() const; // a one-line label's font, shrunk to fit the width

    ODynColor color_;
    Options options_;
};

} // namespace ovra
