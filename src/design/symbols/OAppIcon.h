#pragma once

#include <QIcon>
#include <QImage>
#include <QWidget>

namespace ovra {

// The master drawing of the application icon: an 824-point tile centred on a transparent
// 1024-point canvas, whatever size it is offered.
class OAppIcon : public QWidget {
    Q_OBJECT
public:
    explicit OAppIcon(QWidget* parent = nullptr);

    static constexpr double canvas = 1024;
    static constexpr double tileSide = 824;
    static constexpr double cornerRadius = 824 * 0.2237;

    static void paint(QPainter& p); // in canvas coordinates
    static QImage render(double scale = 1.0);
    // The icon windows carry: the one installed in the icon theme, else this drawing at the
    // sizes title bars, taskbars and switchers show.
    static QIcon windowIcon();
    static constexpr const char* themeName = "com.ovra.app";

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace ovra
