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

    // A widget laid straight on a card's content that sets this dynamic property (true) paints
    // the card's surface behind itself: the card makes it opaque whenever it makes the content
    // opaque, and the widget then paints paintBehind() or surfaceRows() first. Taken off the
    // content (QEvent::ParentChange) where cardBehind() finds no card, it clears the opacity
    // itself.
    static constexpr const char* paintsSurfaceProperty = "ovraPaintsCardSurface";
    // The card whose content is `widget`'s parent, while it paints its content opaque; else null.
    static OCard* cardBehind(const QWidget* widget);
    // Surface and sheen behind `widget` (on the content, or the content itself) in `region`, in
    // the widget's coordinates, as the card paints them behind its content.
    void paintBehind(QPainter& p, const QWidget* widget, const QRegion& region);
    // The rows of surface and sheen behind the content in `format`, one strip wide, the content's
    // row y at row y: what paintBehind copies into an image of that format at pixel ratio 1.
    const QImage& surfaceRows(QImage::Format format);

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
    // The content's child `w` opaque with the content when it paints the surface itself.
    void updateOpaqueChild(QWidget* w);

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
