/*
 * Turns a recording's details into compact JSON and back, and keeps that JSON in the working
 * folder. write() stores what encode() returns; read() loads the file and hands it to decode()
 * together with the folder. decode() fetches its numbers, lists and entries through small helpers
 * that throw on a wrong type, so a bad one ends the whole decode instead of leaving a half-filled
 * manifest. The keys are spelled out separately in encode() and decode() and have to change
 * together.
 */
#include "RecordingManifest.h"

#include "base/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QUrl>
#include <cmath>

namespace quillet {

namespace {

Error manifestError(const QString& why) {
    return Error(QStringLiteral("Quillet"), 1,
                 QStringLiteral("The recording's details could not be read: %1.").arg(why));
}

// A missing key yields an undefined value, which fails isDouble() just as a string does, so both
// end in the same Error.
double number(const QJsonObject& o, const char* key) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isDouble() || !std::isfinite(v.toDouble())) {
        throw manifestError(QStringLiteral("“%1” is not a number").arg(QLatin1String(key)));
    }
    return v.toDouble();
}

QJsonArray array(const QJsonObject& o, const char* key) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isArray()) {
        throw manifestError(QStringLiteral("“%1” is not a list").arg(QLatin1String(key)));
    }
    return v.toArray();
}

QJsonObject object(const QJsonValue& v) {
    if (!v.isObject()) {
        throw manifestError(QStringLiteral("an entry is not an object"));
    }
    return v.toObject();
}

} // namespace

QByteArray RecordingManifest::encode() const {
    QJsonArray clipList;
    for (const RecordedCameraClip& c : clips) {
        clipList.append(QJsonObject{
            {"url", QUrl::fromLocalFile(c.url).toString()}, {"start", c.start}, {"end", c.end}});
    }
    QJsonArray placementList;
    for (const CameraPlacement& p : placements) {
        placementList.append(QJsonObject{{"time", p.time},
                                         {"x", p.rect.x()},
                                         {"y", p.rect.y()},
                                         {"w", p.rect.width()},
                                         {"h", p.rect.height()}});
    }
    // The start goes out in UTC with milliseconds, so it names the same moment if the time zone
    // changes before the recording is finished.
    const QJsonObject root{{"display", display},
                           {"fps", fps},
                           {"started", started.toUTC().toString(Qt::ISODateWithMs)},
                           {"clips", clipList},
                           {"placements", placementList}};
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

RecordingManifest RecordingManifest::decode(const QByteArray& json, const QString& folder) {
    QJsonParseError parse{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &parse);
    // JSON that parses may still have an array at the top; parseError has nothing to say then,
    // hence the separate wording.
    if (parse.error != QJsonParseError::NoError || !document.isObject()) {
        throw manifestError(parse.error != QJsonParseError::NoError ? parse.errorString()
                                                                    : QStringLiteral("no object"));
    }
    const QJsonObject root = document.object();
    RecordingManifest m;
    if (!root.value(QLatin1String("display")).isBool()) {
        throw manifestError(QStringLiteral("“display” is not true or false"));
    }
    m.display = root.value(QLatin1String("display")).toBool();
    const double fps = number(root, "fps");
    // Tested as a double before the cast to int: 30 passes, while 29.97 is refused because its
    // floor is 29, rather than being cut down silently.
    if (fps < 1 || fps > 1000 || fps != std::floor(fps)) {
        throw manifestError(QStringLiteral("the frame rate %1 is not usable").arg(fps));
    }
    m.fps = int(fps);
    // A missing or unreadable start does not throw; it leaves `started` invalid, so callers check
    // isValid() before using it.
    m.started =
        QDateTime::fromString(root.value(QLatin1String("started")).toString(), Qt::ISODateWithMs);
    for (const QJsonValue& v : array(root, "clips")) {
        const QJsonObject o = object(v);
        QString file = QUrl(o.value(QLatin1String("url")).toString()).toLocalFile();
        if (file.isEmpty()) {
            throw manifestError(QStringLiteral("a clip has no file"));
        }
        // Only the file name is kept for the second try: a clip recorded as /old/A/cam.mov becomes
        // cam.mov inside `folder`. That path is not checked, so a clip missing from both places
        // still decodes.
        if (!QFileInfo::exists(file)) {
            file = QDir(folder).filePath(QFileInfo(file).fileName());
        }
        m.clips.push_back({file, number(o, "start"), number(o, "end")});
    }
    for (const QJsonValue& v : array(root, "placements")) {
        const QJsonObject o = object(v);
        m.placements.push_back({number(o, "time"), QRectF(number(o, "x"), number(o, "y"),
                                                          number(o, "w"), number(o, "h"))});
    }
    return m;
}

void RecordingManifest::write(const QString& folder) const {
    const QString path = QDir(folder).filePath(fileName());
    const QByteArray data = encode();
    QSaveFile file(path);
    // The order matters: QSaveFile writes to a temporary file and commit() renames it over the old
    // manifest. A failed open or short write skips commit(), and the temporary file is dropped.
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        throw Error(QStringLiteral("Quillet"), 1,
                    QStringLiteral("Could not write “%1”: %2.").arg(path, file.errorString()));
    }
}

std::optional<RecordingManifest> RecordingManifest::read(const QString& folder) {
    QFile file(QDir(folder).filePath(fileName()));
    // Only an absent file counts as having no manifest; one that exists but cannot be opened
    // throws below.
    if (!file.exists()) {
        return std::nullopt;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        throw manifestError(file.errorString());
    }
    return decode(file.readAll(), folder);
}

} // namespace quillet
