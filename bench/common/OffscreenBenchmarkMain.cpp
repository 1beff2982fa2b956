// The main of a benchmark that paints widgets: a QApplication on the offscreen platform (unless
// the caller asked for another), then every benchmark the command line selects.
#include <QApplication>

#include <benchmark/benchmark.h>
#include <cstdlib>

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
