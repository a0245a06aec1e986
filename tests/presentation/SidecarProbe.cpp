// Reads an "Annotations.json" with the sidecar document's own decoder and
// prints what it holds as one line of JSON, for the desktop tests:
//   sidecar_probe FILE
// {"marks":[{"tool":"pen","points":[[x,y],...],"samples":[...],"began":t,
//   "ended":t or null}],"pointers":[{"time":t,"style":"laser","point":[x,y] or null}]}
// A document the decoder rejects prints its error and exits with 1.
#include "annotations/AnnotationDocument.h"
#include "base/Error.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>

using namespace quillet;

namespace {
// An empty optional becomes JSON null, so a pointer sample without a point stays distinct from one
// at [0,0]. Points of a mark come through here too, each wrapped in an optional that is set, so
// they print as [x,y].
QJsonValue point(const std::optional<MarkPoint>& p) {
    return p ? QJsonValue(QJsonArray{p->x, p->y}) : QJsonValue(QJsonValue::Null);
}
// The length is passed along because a string_view need not end in a null character; the QString
// holds its own copy of the text.
QString name(PresentationTool tool) {
    const std::string_view n = toolName(tool);
    return QString::fromLatin1(n.data(), qsizetype(n.size()));
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: sidecar_probe FILE\n");
        // Exit code 2 is kept for a wrong call; a file that cannot be opened or decoded ends with
        // 1.
        return 2;
    }
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::ReadOnly)) {
        // This message goes to standard output, where the JSON would be, so a caller must look at
        // the exit code before parsing the line.
        std::printf("cannot open %s\n", argv[1]);
        return 1;
    }
    AnnotationTimeline timeline;
    try {
        timeline = AnnotationDocument::decode(file.readAll());
    } catch (const Error& error) {
        std::printf("%s\n", qPrintable(error.description()));
        return 1;
    }
    QJsonArray marks;
    for (const AnnotationMark& mark : timeline.marks) {
        QJsonArray points;
        for (const MarkPoint& p : mark.points) {
            points.append(point(p));
        }
        QJsonArray samples;
        for (double s : mark.samples) {
            samples.append(s);
        }
        marks.append(QJsonObject{
            {"tool", name(mark.tool)},
            {"points", points},
            {"samples", samples},
            {"began", mark.began},
            {"ended", mark.ended ? QJsonValue(*mark.ended) : QJsonValue(QJsonValue::Null)}});
    }
    QJsonArray pointers;
    for (const PointerSample& sample : timeline.pointers) {
        pointers.append(QJsonObject{
            {"time", sample.time}, {"style", name(sample.style)}, {"point", point(sample.point)}});
    }
    const QJsonObject summary{{"marks", marks}, {"pointers", pointers}};
    // Compact output has no line breaks, which keeps the summary on one line. The temporary byte
    // array lives until printf returns, so constData stays valid for the call.
    std::printf("%s\n", QJsonDocument(summary).toJson(QJsonDocument::Compact).constData());
    return 0;
}
