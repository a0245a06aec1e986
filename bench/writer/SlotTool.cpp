// Counts the capture slots a recording of the frame-counting painter kept:
//   writer_slots FILE --paint-rate=120 --fps=60
// prints "frames=… repeats=… expected=… lost=…" (see FrameNumbers.h).
#include "FrameNumbers.h"

#include <QByteArray>
#include <cstdio>

using namespace quillet;

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: writer_slots FILE [--paint-rate=120] [--fps=60]\n");
        return 2;
    }
    double paintRate = 120;
    double fps = 60;
    for (int i = 2; i < argc; ++i) {
        QByteArray a(argv[i]);
        if (a.startsWith("--paint-rate=")) {
            paintRate = a.mid(13).toDouble();
        } else if (a.startsWith("--fps=")) {
            fps = a.mid(6).toDouble();
        }
    }
    const bench::SlotCount c = bench::countSlots(
        bench::movieFrameNumbers(QString::fromLocal8Bit(argv[1])), paintRate, fps);
    std::printf("frames=%lld repeats=%lld expected=%lld lost=%lld\n",
                static_cast<long long>(c.frames), static_cast<long long>(c.repeats),
                static_cast<long long>(c.expected), static_cast<long long>(c.lost));
    return c.frames > 0 ? 0 : 1;
}
