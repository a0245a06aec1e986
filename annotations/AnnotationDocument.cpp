#include "AnnotationDocument.h"

#include "base/Error.h"
#include "base/JsonSize.h"
#include "base/PlainFile.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QSaveFile>
#include <charconv>
#include <cmath>

namespace quillet {

namespace {

const QString domain = QStringLiteral("Quillet");

// What a recording can draw: a mark point per counted sample, and a pointer
// sample per counted sample plus a tool change (uncounted) each.
constexpr qsizetype kMaximumSamples = 100'000;
constexpr qsizetype kMaximumPoints = kMaximumSamples;
constexpr qsizetype kMaximumPointers = 2 * kMaximumSamples;
// Their text at its longest: a mark of one point about 200 bytes, a
// pointer sample about 100; each point takes four "{" or ",", each pointer
// sample six, each mark seven more.
constexpr qint64 kMaximumBytes = 64 << 20;
constexpr qsizetype kMaximumValues =
    7 * kMaximumPoints + 4 * kMaximumPoints + 6 * kMaximumPointers + 16;

QString tooMuch() {
    return QStringLiteral("The drawings hold more than a recording can draw (at most %L1 samples), "
                          "so they were not read.")
        .arg(kMaximumSamples);
}

// The JSON text is written by hand: QJsonDocument turns non-finite numbers
// into null silently and drops the sign of -0.
class JsonText {
public:
    // The reserve only avoids reallocations; the buffer still grows past it when the text turns
    // out longer.
    explicit JsonText(qsizetype reserve) { m_out.reserve(reserve); }

    void raw(QByteArrayView text) { m_out.append(text); }
    void raw(char c) { m_out.append(c); }

    // Shortest text that reads back to the same double.
    template <typename Where>
    void number(double value, const Where& where) {
        // JSON has no spelling for NaN or infinity, so they stop the encode. The path comes from a
        // callable so that its string is built only when an error needs it, not for each number
        // written.
        if (!std::isfinite(value)) {
            throw Error(domain, 1,
                        QStringLiteral("The drawing contains a number that is not finite (%1).")
                            .arg(where()));
        }
        // The longest shortest-form double, such as -2.2250738585072014e-308, takes 24 characters,
        // so it fits. to_chars writes no terminator, so the length comes from result.ptr.
        char buffer[32];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
        m_out.append(buffer, qsizetype(result.ptr - buffer));
    }

    template <typename Where>
    void point(const MarkPoint& p, const Where& where) {
        raw(R"({"x":)");
        number(p.x, [&] { return where() + QStringLiteral(".x"); });
        raw(R"(,"y":)");
        number(p.y, [&] { return where() + QStringLiteral(".y"); });
        raw('}');
    }

    // The name goes between the quotes unescaped, so toolName must not return text holding a
    // quote, a backslash or a control character.
    template <typename Where>
    void tool(PresentationTool tool, const Where& where) {
        const std::string_view name = toolName(tool);
        if (name.empty()) {
            throw Error(domain, 1,
                        QStringLiteral("The drawing contains an unknown tool (%1).").arg(where()));
        }
        raw('"');
        raw(QByteArrayView(name.data(), qsizetype(name.size())));
        raw('"');
    }

    // Moves the buffer out, so this has to be the last call on the object.
    QByteArray take() { return std::move(m_out); }

private:
    QByteArray m_out;
};

// Gives marks[2] for "marks" and 2. Nested lists pass a leading dot, so the result can be appended
// to the parent's path.
QString indexed(const char* list, size_t index) {
    return QStringLiteral("%1[%2]").arg(QLatin1StringView(list)).arg(index);
}

// Being noreturn, it lets callers use the checked value right after the test without a return of
// their own.
[[noreturn]] void reject(const QString& what) {
    throw Error(domain, 1, QStringLiteral("The drawing data is not valid: %1.").arg(what));
}

// Top-level keys have an empty parent path and get no leading dot: marks on its own, but
// marks[0].id inside a mark.
QString field(const QString& where, QLatin1StringView key) {
    return where.isEmpty() ? QString(key) : where + u'.' + key;
}

// A key that is present with a null value passes here; the caller's type check then rejects it.
QJsonValue required(const QJsonObject& object, QLatin1StringView key, const QString& where) {
    const auto found = object.constFind(key);
    if (found == object.constEnd()) {
        reject(field(where, key) + QStringLiteral(" is missing"));
    }
    return found.value();
}

// Qt reports whole numbers as doubles too, so both 3 and 3.0 are accepted.
double number(const QJsonValue& value, const QString& path) {
    if (!value.isDouble()) {
        reject(path + QStringLiteral(" is not a number"));
    }
    return value.toDouble();
}

double number(const QJsonObject& object, QLatin1StringView key, const QString& where) {
    return number(required(object, key, where), field(where, key));
}

// Missing and null both mean absent.
const QJsonValue* optionalValue(const QJsonObject& object, QLatin1StringView key,
                                QJsonValue& storage) {
    const auto found = object.constFind(key);
    if (found == object.constEnd() || found.value().isNull()) {
        return nullptr;
    }
    // The iterator yields a temporary, so the value is copied into the caller's storage. The
    // returned pointer is valid only as long as that storage is.
    storage = found.value();
    return &storage;
}

QJsonArray array(const QJsonObject& object, QLatin1StringView key, const QString& where) {
    const QJsonValue value = required(object, key, where);
    if (!value.isArray()) {
        reject(field(where, key) + QStringLiteral(" is not an array"));
    }
    return value.toArray();
}

QJsonObject object(const QJsonValue& value, const QString& path) {
    if (!value.isObject()) {
        reject(path + QStringLiteral(" is not an object"));
    }
    return value.toObject();
}

PresentationTool tool(const QJsonObject& object, QLatin1StringView key, const QString& where) {
    const QJsonValue value = required(object, key, where);
    // A value that is not a string becomes nullopt, so a wrong type and an unknown name end in the
    // same error.
    const auto tool = value.isString() ? toolFromName(value.toString()) : std::nullopt;
    if (!tool) {
        reject(field(where, key) + QStringLiteral(" is not a tool name"));
    }
    return *tool;
}

// Only the 36-character 8-4-4-4-12 form, either case; QUuid alone would also
// take braces and turn garbage into the null UUID.
bool isUuidText(QStringView text) {
    if (text.size() != 36) {
        return false;
    }
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != u'-') {
                return false;
            }
        } else if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') ||
                     (c >= u'A' && c <= u'F'))) {
            return false;
        }
    }
    return true;
}

QUuid uuid(const QJsonObject& object, QLatin1StringView key, const QString& where) {
    const QJsonValue value = required(object, key, where);
    // A value that is not a string becomes empty text, which fails the length check below.
    const QString text = value.isString() ? value.toString() : QString();
    if (!isUuidText(text)) {
        reject(field(where, key) + QStringLiteral(" is not a UUID"));
    }
    return QUuid::fromString(text);
}

MarkPoint point(const QJsonValue& value, const QString& path) {
    const QJsonObject o = object(value, path);
    // Braced initialisation evaluates left to right, so a bad x is reported before a bad y.
    return {number(o, QLatin1StringView("x"), path), number(o, QLatin1StringView("y"), path)};
}

// Fields are checked in the order they are read, and the first bad one ends the decode. Only types
// and formats are checked: the lengths of points and samples are not compared, and pointsAt uses
// the shorter of the two.
AnnotationMark mark(const QJsonValue& value, const QString& path) {
    const QJsonObject o = object(value, path);
    AnnotationMark mark;
    mark.id = uuid(o, QLatin1StringView("id"), path);
    mark.tool = tool(o, QLatin1StringView("tool"), path);
    const QJsonArray points = array(o, QLatin1StringView("points"), path);
    mark.points.reserve(size_t(points.size()));
    for (qsizetype i = 0; i < points.size(); ++i) {
        mark.points.push_back(point(points[i], path + indexed(".points", size_t(i))));
    }
    mark.began = number(o, QLatin1StringView("began"), path);
    QJsonValue storage;
    // Without an end the optional stays empty, and isShownAt then shows the mark from began
    // onwards.
    if (const QJsonValue* ended = optionalValue(o, QLatin1StringView("ended"), storage)) {
        mark.ended = number(*ended, path + QStringLiteral(".ended"));
    }
    const QJsonArray samples = array(o, QLatin1StringView("samples"), path);
    mark.samples.reserve(size_t(samples.size()));
    for (qsizetype i = 0; i < samples.size(); ++i) {
        mark.samples.push_back(number(samples[i], path + indexed(".samples", size_t(i))));
    }
    return mark;
}

PointerSample pointer(const QJsonValue& value, const QString& path) {
    const QJsonObject o = object(value, path);
    PointerSample sample;
    sample.time = number(o, QLatin1StringView("time"), path);
    QJsonValue storage;
    // A sample without a point is kept, because it carries meaning: when it is the latest one, the
    // renderer draws no pointer.
    if (const QJsonValue* p = optionalValue(o, QLatin1StringView("point"), storage)) {
        sample.point = point(*p, path + QStringLiteral(".point"));
    }
    sample.style = tool(o, QLatin1StringView("style"), path);
    return sample;
}

} // namespace

QByteArray AnnotationDocument::encode(const AnnotationTimeline& timeline) {
    // A rough size for the reserve, not a limit. One mark with 10 points and 10 samples and no
    // pointers gives 32 + 128 + 480 + 200 = 840 bytes.
    qsizetype estimate = 32 + qsizetype(timeline.pointers.size()) * 64;
    for (const AnnotationMark& mark : timeline.marks) {
        estimate += 128 + qsizetype(mark.points.size()) * 48 + qsizetype(mark.samples.size()) * 20;
    }
    JsonText out(estimate);

    out.raw(R"({"marks":[)");
    for (size_t m = 0; m < timeline.marks.size(); ++m) {
        const AnnotationMark& mark = timeline.marks[m];
        const auto where = [m](const char* key) {
            return indexed("marks", m) + u'.' + QLatin1StringView(key);
        };
        if (m > 0) {
            out.raw(',');
        }
        out.raw(R"({"id":")");
        // Without braces this is the 36-character form that isUuidText demands, and hex digits and
        // hyphens need no escaping.
        out.raw(mark.id.toByteArray(QUuid::WithoutBraces).toUpper());
        out.raw(R"(","tool":)");
        out.tool(mark.tool, [&] { return where("tool"); });
        out.raw(R"(,"points":[)");
        for (size_t i = 0; i < mark.points.size(); ++i) {
            if (i > 0) {
                out.raw(',');
            }
            out.point(mark.points[i],
                      [&] { return where("points") + QStringLiteral("[%1]").arg(i); });
        }
        out.raw(R"(],"began":)");
        out.number(mark.began, [&] { return where("began"); });
        // The key is left out when there is no end, which decode reads back as an empty optional.
        if (mark.ended) {
            out.raw(R"(,"ended":)");
            out.number(*mark.ended, [&] { return where("ended"); });
        }
        out.raw(R"(,"samples":[)");
        for (size_t i = 0; i < mark.samples.size(); ++i) {
            if (i > 0) {
                out.raw(',');
            }
            out.number(mark.samples[i],
                       [&] { return where("samples") + QStringLiteral("[%1]").arg(i); });
        }
        out.raw("]}");
    }
    out.raw(R"(],"pointers":[)");
    for (size_t p = 0; p < timeline.pointers.size(); ++p) {
        const PointerSample& sample = timeline.pointers[p];
        const auto where = [p](const char* key) {
            return indexed("pointers", p) + u'.' + QLatin1StringView(key);
        };
        if (p > 0) {
            out.raw(',');
        }
        out.raw(R"({"time":)");
        out.number(sample.time, [&] { return where("time"); });
        if (sample.point) {
            out.raw(R"(,"point":)");
            out.point(*sample.point, [&] { return where("point"); });
        }
        out.raw(R"(,"style":)");
        out.tool(sample.style, [&] { return where("style"); });
        out.raw('}');
    }
    out.raw("]}");
    return out.take();
}

AnnotationTimeline AnnotationDocument::decode(const QByteArray& json) {
    if (json.size() > kMaximumBytes || jsonValueBound(json) > kMaximumValues) {
        throw Error(domain, 1, tooMuch());
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError) {
        reject(QStringLiteral("it is not JSON (%1 at offset %2)")
                   .arg(error.errorString())
                   .arg(error.offset));
    }
    if (!document.isObject()) {
        reject(QStringLiteral("it is not a JSON object"));
    }
    const QJsonObject top = document.object();
    AnnotationTimeline timeline;
    const QJsonArray marks = array(top, QLatin1StringView("marks"), QString());
    const QJsonArray pointers = array(top, QLatin1StringView("pointers"), QString());
    qsizetype points = 0;
    for (const QJsonValue& m : marks) {
        points += m.isObject() && m.toObject().value(QLatin1StringView("points")).isArray()
                      ? m.toObject().value(QLatin1StringView("points")).toArray().size()
                      : 0;
    }
    if (marks.size() > kMaximumPoints || points > kMaximumPoints ||
        pointers.size() > kMaximumPointers) {
        throw Error(domain, 1, tooMuch());
    }
    timeline.marks.reserve(size_t(marks.size()));
    for (qsizetype i = 0; i < marks.size(); ++i) {
        timeline.marks.push_back(mark(marks[i], indexed("marks", size_t(i))));
    }
    timeline.pointers.reserve(size_t(pointers.size()));
    for (qsizetype i = 0; i < pointers.size(); ++i) {
        timeline.pointers.push_back(pointer(pointers[i], indexed("pointers", size_t(i))));
    }
    return timeline;
}

AnnotationTimeline AnnotationDocument::read(const QString& path,
                                            const std::function<void(double)>& progress) {
    const QString shown = QDir::toNativeSeparators(path);
    const QString refused =
        QStringLiteral("The drawings in “%1” hold more than a recording can draw (at most %L2 "
                       "samples), so they were not read.")
            .arg(shown)
            .arg(kMaximumSamples);
    const QByteArray json = PlainFile::read(path, kMaximumBytes, refused, progress);
    try {
        return decode(json);
    } catch (const Error& e) {
        if (e.description() == tooMuch()) {
            throw Error(domain, 1, refused);
        }
        throw Error(domain, 1,
                    QStringLiteral("Could not read “%1”: %2").arg(shown, e.description()));
    }
}

void AnnotationDocument::write(const AnnotationTimeline& timeline, const QString& path) {
    // Encode first: a timeline that cannot be written must not touch the file.
    const QByteArray json = encode(timeline);
    QSaveFile file(path);
    const auto fail = [&] {
        throw Error(domain, 1,
                    QStringLiteral("Could not write \u201c%1\u201d: %2")
                        .arg(QDir::toNativeSeparators(path), file.errorString()));
    };
    // Private to the user, as the working folder it lives in.
    if (!file.open(QIODevice::WriteOnly) ||
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        fail();
    }
    if (file.write(json) != json.size() || !file.commit()) {
        fail();
    }
}

} // namespace quillet
