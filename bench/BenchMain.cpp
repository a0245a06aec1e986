#include <QGuiApplication>
#include <benchmark/benchmark.h>

// Benchmarks that paint or convert pictures need a Gui application, but no
// display.
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
