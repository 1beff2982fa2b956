#pragma once
// Runs a function once, just after a window's first frame was painted (every widget of the
// window that drew in that frame has drawn, and the event loop has come round once): work that
// the first screen does not need waits for it. A window that shows nothing within `latest`
// (never mapped, minimised at once) does not hold the work back longer. Deletes itself then,
// or with the window.
#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

namespace ovra {

class FirstPaint : public QObject {
    Q_OBJECT
public:
    static constexpr int latestMs = 2000;
    static void then(QWidget* window, std::function<void()> done, int latest = latestMs);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    FirstPaint(QWidget* window, std::function<void()> done, int latest);
    void finish();

    QPointer<QWidget> window_;
    std::function<void()> done_;
    bool painted_ = false;
};

} // namespace ovra
