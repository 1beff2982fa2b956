#pragma once

#include <QWidget>

namespace ovra {

// The brand mark tile: gradient tile with a lit cross spark. The caller chooses the size.
class OBrandMark : public QWidget {
    Q_OBJECT
public:
    explicit OBrandMark(double size, QWidget* parent = nullptr);

    double markSize() const { return size_; }
    QSize sizeHint() const override;

    static double cornerRadius(double size) { return size * 0.3; }
    static double rimWidth(double size);
    static double sparkSize(double size) { return size * 0.56; }
    static bool facets(double size) { return size >= 26; }
    static void paint(QPainter& p, const QRectF& square);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double size_;
};

} // namespace ovra
