#pragma once

#include <QStringList>
#include <QWidget>

namespace ovra {

// A segmented control of a few text segments sharing its width equally; one is chosen. A click
// or setSelected chooses a segment and emits changed. GUI thread only.
class OSegmented : public QWidget {
    Q_OBJECT
public:
    struct Options {
        int width = 260; // of the whole control
    };

    OSegmented(QStringList segments, int selected, Options options, QWidget* parent = nullptr);
    int selected() const { return selected_; }
    void setSelected(int index);
    QSize sizeHint() const override;

signals:
    void changed(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QStringList segments_;
    int selected_;
    int width_;
};

} // namespace ovra
