#include <QApplication>
#include <QLabel>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Ovra");
    QLabel label("Ovra");
    label.resize(480, 320);
    label.show();
    return app.exec();
}
