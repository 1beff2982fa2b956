#pragma once
// The small widgets the hardware and disk-benchmark pages are built from: a selectable value
// elided in the middle, the card frame, the shared rows, bars, dots and symbols. GUI thread only.
#include "design/controls/OCard.h"
#include "design/controls/OLabel.h"
#include "design/tokens/ODynColor.h"
#include "design/tokens/OFont.h"
#include "features/kit/SymbolView.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

#include <optional>
#include <string>
#include <vector>

class QGridLayout;
class QVBoxLayout;

namespace ovra {

// A value the user can select and copy whole, shown shortened in the middle while it does not
// fit and is not being edited; with focus it shows the whole text for selection.
class HwSelectableText : public QLineEdit {
    Q_OBJECT
public:
    HwSelectableText(const QString& text, const QFont& font, ODynColor color, QWidget* parent = nullptr);
    ODynColor color() const { return color_; }
    void setColor(ODynColor color);
    QString shownText() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ODynColor color_;
};

// A filled circle.
class HwDot : public QWidget {
    Q_OBJECT
public:
    HwDot(double size, ODynColor color, QWidget* parent = nullptr);
    ODynColor color() const { return color_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ODynColor color_;
};

// A capsule bar: a track, a fill from the leading edge and an optional target mark.
class HwBar : public QWidget {
    Q_OBJECT
public:
    struct Style {
        double height = 4;
        ODynColors fill;            // one colour, or a leading-to-trailing gradient
        double minimumFill = 0;     // points
        std::optional<double> mark; // fraction of the width
    };
    HwBar(double fraction, Style style, QWidget* parent = nullptr);
    double fraction() const { return fraction_; }
    // Repaints only when the fill's end moves to another device pixel.
    void setFraction(double fraction);
    const Style& style() const { return style_; }
    // The fill width for a bar of width w.
    double fillWidth(double w) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double fraction_;
    Style style_;
};

// The hardware page's card: an icon tile, the upper-cased title, then the content rows.
class HardwareCard : public OCard {
    Q_OBJECT
public:
    HardwareCard(std::string icon, QString title, ODynColors iconColors, QWidget* parent = nullptr);
    QString title() const { return title_; }
    QLabel* titleLabel() const { return titleLabel_; }
    // Shows `rows`. Nothing changes when they show exactly what is shown; when they differ in
    // texts and colours only (the same widgets in the same places), the shown widgets take the
    // new texts in place, so a selection in an unchanged value survives a refresh; otherwise
    // the rows are replaced. Takes ownership. Returns whether anything changed.
    bool setRows(std::vector<QWidget*> rows);
    std::vector<QWidget*> rows() const;

private:
    QString title_;
    QLabel* titleLabel_;
    QWidget* body_;
    QVBoxLayout* bodyLayout_;
    QString fingerprint_;
};

// What a widget tree shows, as text: labels, colours, figures. Equal trees give equal prints.
QString hwFingerprint(const std::vector<QWidget*>& rows);

// A label on the left and a value on the right, the value on one line shortened in the middle.
QWidget* metricRow(const QString& label, const QString& value);
// A value above a small label.
QWidget* miniFigure(const QString& value, const QString& label);
// A horizontal row of the given widgets; nullptr entries are flexible space.
QWidget* hwRow(std::vector<QWidget*> items, int spacing = 6, Qt::Alignment align = Qt::AlignVCenter);
// A vertical stack of widgets.
QWidget* hwColumn(std::vector<QWidget*> items, int spacing, QMargins margins = {});

// A plain button whose look is its child widgets (they pass the mouse on to it).
class HwPlainButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit HwPlainButton(std::vector<QWidget*> items, int spacing = 4, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
};

} // namespace ovra
