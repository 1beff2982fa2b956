#pragma once

#include "design/motion/OMotion.h"

#include <QAbstractButton>
#include <QColor>

#include <variant>

namespace ovra {

class OShadowEffect;
class OTicker;

// The main call to action: theme-gradient capsule with a sheen, rim and accent glow.
// `enabled` changes only the look; `large` wins over `compact`.
struct OPrimaryButtonStyle {
    bool enabled = true;
    bool large = false;
    bool compact = false;
};

// The other actions: a neutral bordered capsule.
struct OSecondaryButtonStyle {
    bool compact = false;
};

using OButtonStyle = std::variant<OPrimaryButtonStyle, OSecondaryButtonStyle>;

// What a style draws for a label, pressed or not.
struct OButtonLook {
    struct FontRef {
        double size;
        int weight;
    } font{};
    double paddingH = 0, paddingV = 0;
    double pressedOpacity = 1, pressedScale = 1;
    double glowRadius = 0, pressedGlowRadius = 0;
    static OButtonLook of(const OButtonStyle& style);
};

// A button drawn in one of the two styles; press feedback springs over 0.25 s in any case.
class OButton : public QAbstractButton {
    Q_OBJECT
public:
    OButton(const QString& text, OButtonStyle style, QWidget* parent = nullptr);

    void setStyle(OButtonStyle style);
    const OButtonStyle& buttonStyle() const { return style_; }
    // The pressed amount (0 released ... 1 pressed) at the current frame time.
    double pressAmount() const;
    QFont labelFont() const;
    // Whether it draws as one that takes clicks: the widget enabled and, for a primary
    // button, its style too.
    bool looksEnabled() const;
    // The label's colour as drawn now.
    QColor labelColor(bool dark) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void updateGlow();

    OButtonStyle style_;
    OAnimatedValue press_;
    OShadowEffect* effect_ = nullptr;
    OTicker* ticker_;
};

} // namespace ovra
