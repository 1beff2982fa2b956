// A window of the toolkit with nothing of the app in it (a label and a button in a column, the
// app's window size), marking its first painted frame as the app does: the steady clock's
// milliseconds since OVRA_STARTUP_T0 as "first-paint <ms>" in the file OVRA_STARTUP_TRACE, once
// the loop is back after the first paint event. What the machine and the toolkit take before any
// of the app's own work.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

double sinceStart() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const char* t0 = std::getenv("OVRA_STARTUP_T0");
    const double ns = static_cast<double>(now.tv_sec) * 1e9 + static_cast<double>(now.tv_nsec);
    return (ns - (t0 ? std::atof(t0) : ns)) / 1e6;
}

void markFirstPaint() {
    const char* file = std::getenv("OVRA_STARTUP_TRACE");
    if (!file) return;
    if (FILE* f = std::fopen(file, "a")) {
        std::fprintf(f, "first-paint %.1f 0\n", sinceStart());
        std::fclose(f);
    }
}

class Window : public QWidget {
protected:
    void paintEvent(QPaintEvent* event) override {
        QWidget::paintEvent(event);
        if (marked_) return;
        marked_ = true;
        QTimer::singleShot(0, this, &markFirstPaint);
    }

private:
    bool marked_ = false;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    Window window;
    auto* column = new QVBoxLayout(&window);
    column->addWidget(new QLabel(QStringLiteral("A window of the toolkit alone")));
    column->addWidget(new QPushButton(QStringLiteral("A button")));
    window.resize(1100, 720);
    window.show();
    return QApplication::exec();
}
