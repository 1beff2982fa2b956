#include <QApplication>

#include <memory>

// The app model and the placeholder window need a GUI application (offscreen in tests).
std::unique_ptr<QCoreApplication> ovraTestMakeApp(int& argc, char** argv) { return std::make_unique<QApplication>(argc, argv); }
