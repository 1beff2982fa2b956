#pragma once

#include "design/motion/OMotion.h"
#include "design/tokens/ODynColor.h"

#include <QWidget>

#include <string>

namespace ovra {

class OTicker;

// The centred panel of a page with nothing to show: a symbol on a tinted halo, a title and a
// subtitle; the icon grows in on the settle spring when shown.
class OEmptyState : public QWidget {
    Q_OBJECT
public:
    enum class Kind { neutral, success, error, loading };

    OEmptyState(std::string systemImage, QString title, QString subtitle, Kind kind, QWidget* parent = nullptr);

    Kind kind() const { return kind_; }
    static ODynColors tints(Kind kind);
    // Scale and opacity of the icon at the current frame.
    double iconScale() const;
    double iconOpacity() const;

    static constexpr double halo = 96;
    static constexpr double symbol = 42;
    static constexpr double subtitleWidth = 420;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QRectF subtitleRect(double top) const;

    std::string systemImage_;
    QString title_;
    QString subtitle_;
    Kind kind_;
    OAnimatedValue appear_;
    OTicker* ticker_;
};

} // namespace ovra
