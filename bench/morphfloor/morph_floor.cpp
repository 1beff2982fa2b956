// A window of the toolkit with nothing of the app in it, repainting what the monitor page's
// overview repaints while its history charts morph, with the least drawing there is: the main
// window's size, four rectangles of the history charts' size (one under the other, as their
// rows lie), each filled with one colour that changes every frame. The rhythm is the morph's:
// a new value each second, then a frame every 50 ms for the 0.95 s the morph lasts (19 frames
// a second), each frame one repaint of the four rectangles. What the machine and the toolkit
// take for the frames before any drawing of the app's own. A first argument sets another frame
// interval (ms): the frames then run on that grid for the same 0.95 s, for what a frame rate
// costs at the least.
#include <QApplication>
#include <QElapsedTimer>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <array>
#include <cstdlib>

namespace {

constexpr int morphMs = 950;  // the frames of each value's morph lie within this
constexpr int valueMs = 1000; // a new value each second

class Window : public QWidget {
public:
    explicit Window(int frameMs) : frameMs_(frameMs), framesPerValue_(std::max(1, morphMs / frameMs)) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        for (int i = 0; i < 4; ++i) charts_[static_cast<std::size_t>(i)] = QRect(332, 300 + 58 * i, 680, 46);
        frames_.setSingleShot(true);
        frames_.setTimerType(Qt::PreciseTimer);
        connect(&frames_, &QTimer::timeout, this, &Window::frame);
        values_.setTimerType(Qt::PreciseTimer);
        values_.setInterval(valueMs);
        connect(&values_, &QTimer::timeout, this, &Window::value);
        values_.start();
        clock_.start();
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter p(this);
        if (!painted_) {
            p.fillRect(rect(), QColor(24, 26, 32));
            painted_ = true;
        }
        const QColor colour = QColor::fromHsv((frame_ * 7) % 360, 120, 200);
        for (const QRect& r : event->region()) p.fillRect(r, colour);
    }

private:
    // A new value: the frames of its morph begin on the grid from here.
    void value() {
        start_ = clock_.elapsed();
        left_ = framesPerValue_;
        frames_.start(frameMs_);
    }
    void frame() {
        ++frame_;
        QRegion region;
        for (const QRect& r : charts_) region += r;
        update(region);
        if (--left_ <= 0) return;
        // On the grid from the value, as the app's frames are.
        const qint64 due = start_ + static_cast<qint64>(framesPerValue_ - left_ + 1) * frameMs_;
        frames_.start(static_cast<int>(std::max<qint64>(0, due - clock_.elapsed())));
    }

    const int frameMs_;
    const int framesPerValue_;
    std::array<QRect, 4> charts_;
    QTimer frames_;
    QTimer values_;
    QElapsedTimer clock_;
    qint64 start_ = 0;
    int left_ = 0;
    int frame_ = 0;
    bool painted_ = false;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int frameMs = argc > 1 ? std::clamp(std::atoi(argv[1]), 10, 1000) : 50; // the app's frame grid
    Window window(frameMs);
    window.resize(1200, 760);
    window.show();
    return QApplication::exec();
}
