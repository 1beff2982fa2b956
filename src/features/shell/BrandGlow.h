#pragma once
// The brand-coloured glow behind a brand mark, kept in the current theme and light or dark
// appearance: resolved again before each paint of the mark. GUI thread only.
#include <QObject>
#include <QPointer>

class QWidget;

namespace ovra {

class OShadowEffect;

class BrandGlow : public QObject {
    Q_OBJECT
public:
    // Sets the glow as `mark`'s graphics effect; owned by the mark.
    struct Options {
        double radius = 12;    // blur radius of the glow
        double opacity = 0.28; // of the glow's colour
    };

    BrandGlow(QWidget* mark, Options options);

    OShadowEffect* effect() const { return effect_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();

    QPointer<QWidget> mark_;
    OShadowEffect* effect_;
    double radius_;
    double opacity_;
};

} // namespace ovra
