#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>

class QPainter;

namespace ovra {

class OShadowEffect;

// The rounded, bordered surface that wraps nearly every card. It spans the width it is offered;
// the content sits at the leading edge, inset by the padding. GUI thread only.
class OCard : public QWidget {
    Q_OBJECT
public:
    struct Options {
        double padding = 16;  // between the border and the content
        bool elevated = true; // casts a shadow
    };

    OCard(Options options, QWidget* content = nullptr, QWidget* parent = nullptr);

    void setContent(QWidget* content);
    QWidget* content() const { return content_; }
    double padding() const { return padding_; }
    bool elevated() const { return elevated_; }
    // The card's shadow effect, or null when the card is not elevated.
    OShadowEffect* shadowEffect() const;

    // Surface, sheen and the inside border of a card in rect.
    static void paintSurface(QPainter& p, const QRectF& rect, bool dark);
    // Whether a rectangle lies where a card in rect shows only its surface and sheen: clear of
    // the rounded corners and the border, with a pixel to spare for antialiasing.
    static bool insideSurface(const QRectF& rect, const QRectF& inner);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Content clear of the border paints the surface behind itself and tells the toolkit it
    // is opaque: a live figure inside then repaints without the window, the page and the card
    // beneath it. A card with a shadow, under an effect or around content with an effect of
    // its own keeps the toolkit's way.
    void updateOpaqueContent();

    // Rows of surface and sheen behind content of `height` in a card at `card` (the content's
    // coordinates), one strip wide in `format`, made again when any of them changes.
    const QImage& surfaceStrip(const QRectF& card, int height, bool dark, QImage::Format format);

    double padding_;
    bool elevated_;
    bool opaqueContent_ = false;
    QPointer<QWidget> content_;
    QImage strip_;
    QRectF stripCard_;
    bool stripDark_ = false;
};

} // namespace ovra
