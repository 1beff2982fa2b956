#pragma once
// One theme of the theme picker: a tile with the theme's ring and gradient bar, the name below.
// The selected swatch is enlarged and fully opaque, the others shrunk and faded; a change of
// selection springs over (0.4 s, damping 0.75). Under the pointer the tile grows a little more
// and casts a shadow in the theme's accent (a 0.3 s spring). With reduce motion on, both land at
// once. Ticks only while something moves. GUI thread only.
#include "design/motion/OMotion.h"
#include "design/tokens/OTheme.h"

#include <QAbstractButton>

#include <string>

namespace ovra {

class OTicker;

class ThemeSwatch : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr OAnimation selectSpring = OAnimation::spring(0.4, 0.75);
    static constexpr OAnimation hoverSpring = OAnimation::spring(0.3, 0.7);
    static constexpr QSize cell{130, 140}; // the tile, its name and room for the shadow

    // How a swatch is drawn at a selection amount and a hover amount (each 0 ... 1).
    struct Look {
        double scale = 1;         // the tile's scale about its centre
        double opacity = 1;       // of the whole swatch
        double shadowOpacity = 0; // the accent shadow: colour opacity, 12 blur, 4 down
        friend bool operator==(const Look&, const Look&) = default;
    };
    static Look look(double selection, double hover);

    ThemeSwatch(OTheme theme, bool selected, QWidget* parent = nullptr);

    const std::string& themeID() const { return theme_.id; }
    bool selected() const { return selected_; }
    // A change inside an animation transaction springs over; otherwise it lands at once.
    void setSelected(bool selected);
    // The moving amounts at the frame time.
    double selectionAmount() const;
    double hoverAmount() const;
    bool hovered() const { return hovered_; }
    void setHovered(bool on);

    // The last pick in the picker, so swatches built for the new theme (the whole window is
    // rebuilt when the theme changes) take up the selection spring where the pick started it.
    static void notePick(const std::string& from, const std::string& to);

    QSize sizeHint() const override { return cell; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    OTheme theme_;
    bool selected_;
    OAnimatedValue selection_;
    bool hovered_ = false;
    OAnimatedValue hover_{0, hoverSpring};
    OTicker* ticker_;
};

} // namespace ovra
