#include "annotations/Annotations.h"
#include "base/Error.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <random>

using namespace quillet;

namespace {

// Given in lower case although encoding writes upper case, so the exact-text test also covers the
// change of case.
const QUuid firstId = QUuid::fromString(QStringLiteral("6f9619ff-8b86-d011-b42d-00c04fc964ff"));
const QUuid secondId = QUuid::fromString(QStringLiteral("0E3B1C2A-5D4F-4A6B-9C8D-7E6F5A4B3C2D"));

AnnotationTimeline sampleTimeline() {
    AnnotationTimeline timeline;
    timeline.marks.push_back(
        {firstId, PresentationTool::pen, {{0.25, 0.5}, {1, 0.75}}, 1.5, std::nullopt, {1.5, 2}});
    timeline.marks.push_back({secondId, PresentationTool::arrow, {{0, -0.5}}, 3, 4, {3}});
    timeline.pointers.push_back({0.5, MarkPoint{0.5, 0.25}, PresentationTool::laser});
    timeline.pointers.push_back({0.75, std::nullopt, PresentationTool::hand});
    return timeline;
}

// A file that cannot be opened yields a marker text instead of empty bytes, so a comparison with
// expected JSON fails and shows why.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

} // namespace

// Compares byte for byte, so key order, spacing and number form are all fixed: 1.0 is written as
// 1, and an absent end time or point leaves out its key rather than writing null.
TEST(AnnotationDocument, WritesCompactDocumentLeavingOutAbsentValues) {
    EXPECT_EQ(AnnotationDocument::encode({}), R"({"marks":[],"pointers":[]})");
    EXPECT_EQ(AnnotationDocument::encode(sampleTimeline()),
              R"({"marks":[)"
              R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","tool":"pen",)"
              R"("points":[{"x":0.25,"y":0.5},{"x":1,"y":0.75}],"began":1.5,"samples":[1.5,2]},)"
              R"({"id":"0E3B1C2A-5D4F-4A6B-9C8D-7E6F5A4B3C2D","tool":"arrow",)"
              R"("points":[{"x":0,"y":-0.5}],"began":3,"ended":4,"samples":[3]}],)"
              R"("pointers":[{"time":0.5,"point":{"x":0.5,"y":0.25},"style":"laser"},)"
              R"({"time":0.75,"style":"hand"}]})");
}

// The listed values cover the edges of the double format: 5e-324 is the smallest subnormal,
// 2.2250738585072014e-308 the smallest normal number, and 9007199254740992 is 2^53, above which
// not every whole number can be represented.
TEST(AnnotationDocument, NumbersReadBackToTheSameDouble) {
    std::vector<double> values = {
        0.1 + 0.2,
        1e-300,
        5e-324,
        2.2250738585072014e-308,
        DBL_MAX,
        -DBL_MAX,
        1.0 / 3,
        2.0 / 3,
        9007199254740992.0,
        9007199254740994.0,
        1e21,
        123456.789,
        1e-7,
        0.35,
        1.7e308,
        -0.0,
        0,
        1,
        -1,
        4.35e15,
        0.9999999999999999,
    };
    // The fixed seed gives the same sequence on every run, so a failing value can be reproduced.
    std::mt19937_64 random(7);
    // The 21 listed values are topped up to 3000 with random ones.
    while (values.size() < 3000) {
        // Taking all 64 bits at random spreads the values over the whole exponent range, which a
        // uniform distribution over an interval would not do.
        const uint64_t bits = random();
        double value;
        std::memcpy(&value, &bits, sizeof value);
        // An exponent of all ones means infinity or NaN, about one pattern in 2048. Encoding
        // refuses those, so they are skipped here.
        if (std::isfinite(value)) {
            values.push_back(value);
        }
    }
    for (double v : values) {
        AnnotationTimeline timeline;
        // The same value goes into every numeric field of a mark, and on the next line of a
        // pointer, so no field can use a less exact number path unnoticed.
        timeline.marks.push_back({firstId, PresentationTool::circle, {{v, v}}, v, v, {v, v}});
        timeline.pointers.push_back({v, MarkPoint{v, v}, PresentationTool::hand});
        const QByteArray json = AnnotationDocument::encode(timeline);
        // Stops at the first mismatch and prints its JSON, instead of reporting up to thousands of
        // failures with one cause.
        ASSERT_EQ(AnnotationDocument::decode(json), timeline) << json.constData();
    }
    // The sign of zero is written; readers that keep it get it back.
    AnnotationTimeline negativeZero;
    // Doubles compare -0.0 and 0 as equal, so a lost sign would not show in a comparison of
    // values; the text is checked instead.
    negativeZero.pointers.push_back({-0.0, std::nullopt, PresentationTool::pen});
    EXPECT_EQ(AnnotationDocument::encode(negativeZero),
              R"({"marks":[],"pointers":[{"time":-0,"style":"pen"}]})");
}

// Two routes must lead to the same timeline: the encoder's own output, and hand-written JSON with
// other spacing, extra keys and explicit nulls. A null "ended" or "point" therefore reads the same
// as a missing key.
TEST(AnnotationDocument, ReadsOptionalKeysAndIgnoresUnknownOnes) {
    const AnnotationTimeline expected = sampleTimeline();
    EXPECT_EQ(AnnotationDocument::decode(AnnotationDocument::encode(expected)), expected);

    // Lower-case id, null "ended" and "point", and unknown keys everywhere.
    const QByteArray json = R"({"version":3,"marks":[
        {"id":"6f9619ff-8b86-d011-b42d-00c04fc964ff","tool":"pen","colour":"red",
         "points":[{"x":0.25,"y":0.5,"z":9},{"x":1,"y":0.75}],"began":1.5,"ended":null,
         "samples":[1.5,2]},
        {"id":"0e3b1c2a-5d4f-4a6b-9c8d-7e6f5a4b3c2d","tool":"arrow","points":[{"x":0,"y":-0.5}],
         "began":3,"ended":4,"samples":[3],"extra":{"nested":[1,{"a":null}]}}],
      "pointers":[{"time":0.5,"point":{"x":0.5,"y":0.25},"style":"laser","pressure":0.3},
                  {"time":0.75,"point":null,"style":"hand"}],
      "comment":"ignored"})";
    EXPECT_EQ(AnnotationDocument::decode(json), expected);
}

// Covers first texts that are no JSON, have the wrong root or lack a proper top-level array, then
// single bad values deep inside an otherwise valid document.
TEST(AnnotationDocument, RejectsTheWholeDocumentOnAnyInvalidValue) {
    for (const char* text :
         {"", "{", "[]", "null", "42", R"({"marks":[]} x)", R"({"marks":[]})", R"({"pointers":[]})",
          R"({"marks":{},"pointers":[]})", R"({"marks":[],"pointers":null})"}) {
        EXPECT_THROW(AnnotationDocument::decode(text), Error) << text;
    }

    // Each edit spoils one value of the second mark or the second pointer.
    using Edit = std::function<void(QJsonValue & mark, QJsonValue & pointer)>;
    using ObjectEdit = std::function<void(QJsonObject&)>;
    // Builds an edit that replaces the key's value, or adds the key if it is absent. The key is
    // kept as a pointer, which is fine for the string literals passed here.
    const auto set = [](const char* key, QJsonValue value) -> ObjectEdit {
        return [=](QJsonObject& o) { o[QLatin1StringView(key)] = value; };
    };
    const auto remove = [](const char* key) -> ObjectEdit {
        return [=](QJsonObject& o) { o.remove(QLatin1StringView(key)); };
    };
    // QJsonValue::toObject returns a copy, so the edited object has to be assigned back or the
    // change would be lost.
    const auto inObject = [](QJsonValue& value, const ObjectEdit& edit) {
        QJsonObject o = value.toObject();
        edit(o);
        value = o;
    };
    const auto onMark = [=](ObjectEdit edit) -> Edit {
        return [=](QJsonValue& mark, QJsonValue&) { inObject(mark, edit); };
    };
    const auto onPointer = [=](ObjectEdit edit) -> Edit {
        return [=](QJsonValue&, QJsonValue& pointer) { inObject(pointer, edit); };
    };
    // Every level is a copy, so the edit is carried back outward: point into array, array into
    // mark. Index 0 is the only point of the second mark, hence "marks[1].points[0]" in the
    // expected messages.
    const auto onMarkPoint = [=](ObjectEdit edit) -> Edit {
        return onMark([=](QJsonObject& mark) {
            QJsonArray points = mark[u"points"].toArray();
            QJsonValue p = points[0];
            inObject(p, edit);
            points[0] = p;
            mark[u"points"] = points;
        });
    };
    // Needs a pointer that has a point; the second sample pointer has none, so the valid document
    // below gives it one.
    const auto onPointerPoint = [=](ObjectEdit edit) -> Edit {
        return onPointer([=](QJsonObject& pointer) {
            QJsonValue p = pointer[u"point"];
            inObject(p, edit);
            pointer[u"point"] = p;
        });
    };
    // The first entry is valid and the second is not, so the error must name index 1,
    // "marks[1].samples[1]", and not just the array.
    const QJsonArray badSamples = {1.5, QStringLiteral("2")};

    // `mentions` is a fragment that the error text must contain: the full path of the bad value in
    // some cases, only the kind of complaint in others.
    struct Case {
        const char* name;
        Edit edit;
        const char* mentions;
    };
    const Case cases[] = {
        {"mark not an object", [](QJsonValue& m, QJsonValue&) { m = 5; },
         "marks[1] is not an object"},
        {"id missing", onMark(remove("id")), "marks[1].id is missing"},
        {"id a number", onMark(set("id", 7)), "marks[1].id is not a UUID"},
        {"id not a UUID", onMark(set("id", QStringLiteral("not-a-uuid"))), "not a UUID"},
        {"id in braces",
         onMark(set("id", QStringLiteral("{0E3B1C2A-5D4F-4A6B-9C8D-7E6F5A4B3C2D}"))), "UUID"},
        {"id without hyphens",
         onMark(set("id", QStringLiteral("0E3B1C2A5D4F4A6B9C8D7E6F5A4B3C2D"))), "UUID"},
        {"id with a bad digit",
         onMark(set("id", QStringLiteral("0E3B1C2A-5D4F-4A6B-9C8D-7E6F5A4B3C2G"))), "UUID"},
        {"id hyphen moved",
         onMark(set("id", QStringLiteral("0E3B1C2A5-D4F-4A6B-9C8D-7E6F5A4B3C2D"))), "UUID"},
        {"tool missing", onMark(remove("tool")), "marks[1].tool is missing"},
        {"tool capitalised", onMark(set("tool", QStringLiteral("Pen"))), "not a tool name"},
        {"tool unknown", onMark(set("tool", QStringLiteral("eraser"))), "not a tool name"},
        {"tool a number", onMark(set("tool", 2)), "not a tool name"},
        {"points missing", onMark(remove("points")), "marks[1].points is missing"},
        {"points an object", onMark(set("points", QJsonObject())), "not an array"},
        {"point a string", onMark(set("points", QJsonArray{QStringLiteral("0,0")})),
         "marks[1].points[0] is not an object"},
        {"point x missing", onMarkPoint(remove("x")), "marks[1].points[0].x is missing"},
        {"point y a string", onMarkPoint(set("y", QStringLiteral("0.5"))), "not a number"},
        {"point x null", onMarkPoint(set("x", QJsonValue::Null)), "not a number"},
        {"began missing", onMark(remove("began")), "marks[1].began is missing"},
        {"began a string", onMark(set("began", QStringLiteral("3"))), "not a number"},
        {"began null", onMark(set("began", QJsonValue::Null)), "not a number"},
        {"ended a string", onMark(set("ended", QStringLiteral("4"))), "marks[1].ended"},
        {"ended an object", onMark(set("ended", QJsonObject())), "not a number"},
        {"ended a bool", onMark(set("ended", true)), "not a number"},
        {"samples missing", onMark(remove("samples")), "marks[1].samples is missing"},
        {"samples null", onMark(set("samples", QJsonValue::Null)), "not an array"},
        {"sample a string", onMark(set("samples", badSamples)), "marks[1].samples[1]"},
        {"pointer not an object", [](QJsonValue&, QJsonValue& p) { p = QStringLiteral("p"); },
         "pointers[1] is not an object"},
        {"time missing", onPointer(remove("time")), "pointers[1].time is missing"},
        {"time a bool", onPointer(set("time", false)), "not a number"},
        {"pointer point an array", onPointer(set("point", QJsonArray{0.5, 0.5})),
         "pointers[1].point is not an object"},
        {"pointer point y missing", onPointerPoint(remove("y")), "pointers[1].point.y is missing"},
        {"style missing", onPointer(remove("style")), "pointers[1].style is missing"},
        {"style capitalised", onPointer(set("style", QStringLiteral("Laser"))), "not a tool name"},
        {"style null", onPointer(set("style", QJsonValue::Null)), "not a tool name"},
    };

    // Without the added point, the "pointer point y missing" edit would start from an empty object
    // that lacks x as well, and would no longer spoil just one value.
    const QJsonObject valid = QJsonDocument::fromJson(AnnotationDocument::encode([] {
                                  AnnotationTimeline t = sampleTimeline();
                                  t.pointers[1].point = MarkPoint{0.1, 0.2};
                                  return t;
                              }()))
                                  .object();
    for (const Case& c : cases) {
        // Each case begins with a fresh copy, so edits do not add up from case to case.
        QJsonObject document = valid;
        QJsonArray marks = document[u"marks"].toArray();
        QJsonArray pointers = document[u"pointers"].toArray();
        QJsonValue mark = marks[1];
        QJsonValue pointer = pointers[1];
        c.edit(mark, pointer);
        marks[1] = mark;
        pointers[1] = pointer;
        document[u"marks"] = marks;
        document[u"pointers"] = pointers;
        try {
            // QJsonObject keeps its keys sorted, so this text has them in a different order from
            // the encoder's; decoding must not depend on key order.
            AnnotationDocument::decode(QJsonDocument(document).toJson(QJsonDocument::Compact));
            // Reached only if decoding did not throw. It records the failure without leaving the
            // loop, so the remaining cases still run.
            ADD_FAILURE() << c.name << ": accepted";
        } catch (const Error& e) {
            EXPECT_EQ(e.domain(), QStringLiteral("Quillet")) << c.name;
            EXPECT_TRUE(e.description().contains(QLatin1StringView(c.mentions)))
                << c.name << ": " << e.what();
        }
    }
}

TEST(AnnotationDocument, ReplacesTheFileWholeAndKeepsItWhenWritingFails) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Annotations.json"));

    AnnotationDocument::write({}, path);
    EXPECT_EQ(readFile(path), R"({"marks":[],"pointers":[]})");
    const AnnotationTimeline timeline = sampleTimeline();
    AnnotationDocument::write(timeline, path);
    const QByteArray written = readFile(path);
    EXPECT_EQ(written, AnnotationDocument::encode(timeline));
    EXPECT_EQ(QFile::permissions(path), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                            QFileDevice::ReadUser | QFileDevice::WriteUser)
        << "private to the user, as its working folder";

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        std::function<void(AnnotationTimeline&)> spoil;
    };
    const Case cases[] = {
        {"began", [&](AnnotationTimeline& t) { t.marks[0].began = nan; }},
        {"ended", [&](AnnotationTimeline& t) { t.marks[1].ended = inf; }},
        {"sample", [&](AnnotationTimeline& t) { t.marks[0].samples[1] = -inf; }},
        {"mark point", [&](AnnotationTimeline& t) { t.marks[0].points[1].x = nan; }},
        {"pointer time", [&](AnnotationTimeline& t) { t.pointers[1].time = inf; }},
        {"pointer point", [&](AnnotationTimeline& t) { t.pointers[0].point->y = nan; }},
    };
    for (const Case& c : cases) {
        AnnotationTimeline spoiled = timeline;
        c.spoil(spoiled);
        EXPECT_THROW(AnnotationDocument::encode(spoiled), Error) << c.name;
        try {
            AnnotationDocument::write(spoiled, path);
            ADD_FAILURE() << c.name << ": written";
        } catch (const Error& e) {
            EXPECT_TRUE(e.description().contains(QStringLiteral("not finite"))) << e.what();
        }
        EXPECT_EQ(readFile(path), written) << c.name;
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("Annotations.json")});

    const QString nowhere = dir.filePath(QStringLiteral("missing/Annotations.json"));
    try {
        AnnotationDocument::write(timeline, nowhere);
        ADD_FAILURE() << "written into a missing folder";
    } catch (const Error& e) {
        EXPECT_TRUE(e.description().contains(nowhere)) << e.what();
    }
}

namespace {

// A document of `points` pen points (in one mark or one mark each) and
// `pointers` pointer samples.
QByteArray documentOf(int points, bool marksOfOne, int pointers) {
    QByteArray json = R"({"marks":[)";
    const QByteArray id = R"("id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","tool":"pen")";
    if (marksOfOne) {
        for (int i = 0; i < points; ++i) {
            json += (i ? "," : "") +
                    ("{" + id + R"(,"points":[{"x":0,"y":0}],"began":0,"samples":[0]})");
        }
    } else if (points > 0) {
        json += "{" + id + R"(,"points":[)";
        for (int i = 0; i < points; ++i) {
            json += i ? R"(,{"x":0,"y":0})" : R"({"x":0,"y":0})";
        }
        json += R"(],"began":0,"samples":[)";
        for (int i = 0; i < points; ++i) {
            json += i ? ",0" : "0";
        }
        json += "]}";
    }
    json += R"(],"pointers":[)";
    for (int i = 0; i < pointers; ++i) {
        json += (i ? "," : "") + QByteArray(R"({"time":0,"point":{"x":0,"y":0},"style":"laser"})");
    }
    return json + "]}";
}

} // namespace

// A recording takes 100,000 samples: its marks have at most that many points
// and its pointer samples at most twice as many (each may follow a tool
// change). Anything beyond is refused whole, before its entries are made.
TEST(AnnotationDocument, RefusesMoreThanARecordingCanDraw) {
    const QString refused = QStringLiteral(
        "The drawings hold more than a recording can draw (at most 100,000 samples), so they "
        "were not read.");
    struct Case {
        const char* name;
        QByteArray json;
        bool accepted;
    } cases[] = {
        {"100,000 points in one mark", documentOf(100000, false, 0), true},
        {"100,000 marks of a point each", documentOf(100000, true, 0), true},
        {"and 200,000 pointer samples", documentOf(100000, true, 200000), true},
        {"100,001 points", documentOf(100001, false, 0), false},
        {"100,001 marks", documentOf(100001, true, 0), false},
        {"200,001 pointer samples", documentOf(0, false, 200001), false},
        // Few entries, but millions of values in them: refused before it is
        // parsed at all.
        {"millions of sample times",
         R"({"marks":[{"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","tool":"pen","points":[],"began":0,"samples":[)" +
             QByteArray(4'000'000, ',') + R"(]}],"pointers":[]})",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.accepted) {
            EXPECT_NO_THROW(AnnotationDocument::decode(c.json));
        } else {
            try {
                AnnotationDocument::decode(c.json);
                ADD_FAILURE() << "it was decoded";
            } catch (const Error& e) {
                EXPECT_EQ(e.description(), refused);
            }
        }
    }
}
