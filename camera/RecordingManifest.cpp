#include "RecordingManifest.h"

#include "base/Error.h"
#include "base/JsonSize.h"
#include "base/PlainFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QUrl>
#include <cerrno>
#include <cmath>
#include <sys/stat.h>

namespace quillet {

namespace {

// Far more than any recording's details: a placement is about 80 bytes and
// six values, and one is kept per move of the camera bubble.
constexpr qint64 kMaximumBytes = 16 << 20;
constexpr qsizetype kMaximumValues = 2'000'000;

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
        clipList.append(
            QJsonObject{{"file", QFileInfo(c.url).fileName()}, {"start", c.start}, {"end", c.end}});
    }
    QJsonArray placementList;
    for (const CameraPlacement& p : placements) {
        placementList.append(QJsonObject{{"time", p.time},
                                         {"x", p.rect.x()},
                                         {"y", p.rect.y()},
                                         {"w", p.rect.width()},
                                         {"h", p.rect.height()}});
    }
    QJsonArray pauseList;
    for (const RecordedPause& p : pauses) {
        QJsonObject pause{{"at", p.at}};
        if (p.length) {
            pause.insert(QStringLiteral("length"), *p.length);
        }
        pauseList.append(pause);
    }
    const QJsonObject root{{"display", display},
                           {"fps", fps},
                           {"started", started.toUTC().toString(Qt::ISODateWithMs)},
                           {"clips", clipList},
                           {"placements", placementList},
                           {"pauses", pauseList}};
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

// The clip's file in `folder`, from its plain name or (earlier manifests)
// the name of its file URL; none for anything else.
QString clipFile(const QJsonObject& o, const QString& folder) {
    QString name;
    if (o.value(QLatin1String("file")).isString()) {
        name = o.value(QLatin1String("file")).toString();
    } else if (o.value(QLatin1String("url")).isString()) {
        const QUrl url(o.value(QLatin1String("url")).toString());
        if (url.isLocalFile()) {
            name = QFileInfo(url.toLocalFile()).fileName();
        }
    }
    if (name.contains(QLatin1Char('/')) || name.contains(QChar(0)) ||
        !name.startsWith(QLatin1String("Camera-")) || !name.endsWith(QLatin1String(".mov"))) {
        return {};
    }
    return QDir(folder).filePath(name);
}

RecordingManifest RecordingManifest::decode(const QByteArray& json, const QString& folder) {
    if (json.size() > kMaximumBytes || jsonValueBound(json) > kMaximumValues) {
        throw manifestError(QStringLiteral("they are larger than any recording's details"));
    }
    QJsonParseError parse{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &parse);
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
    if (fps < 1 || fps > 1000 || fps != std::floor(fps)) {
        throw manifestError(QStringLiteral("the frame rate %1 is not usable").arg(fps));
    }
    m.fps = int(fps);
    m.started =
        QDateTime::fromString(root.value(QLatin1String("started")).toString(), Qt::ISODateWithMs);
    for (const QJsonValue& v : array(root, "clips")) {
        const QJsonObject o = object(v);
        const QString file = clipFile(o, folder);
        if (file.isEmpty()) {
            throw manifestError(QStringLiteral("a clip is not a camera file of its folder"));
        }
        m.clips.push_back({file, number(o, "start"), number(o, "end")});
    }
    for (const QJsonValue& v : array(root, "placements")) {
        const QJsonObject o = object(v);
        m.placements.push_back({number(o, "time"), QRectF(number(o, "x"), number(o, "y"),
                                                          number(o, "w"), number(o, "h"))});
    }
    if (root.contains(QLatin1String("pauses"))) {
        for (const QJsonValue& v : array(root, "pauses")) {
            const QJsonObject o = object(v);
            RecordedPause pause{number(o, "at"), std::nullopt};
            if (o.contains(QLatin1String("length"))) {
                pause.length = number(o, "length");
            }
            if (pause.at < 0 || (pause.length && *pause.length < 0)) {
                throw manifestError(QStringLiteral("a pause is before the recording"));
            }
            m.pauses.push_back(pause);
        }
    }
    return m;
}

void RecordingManifest::write(const QString& folder) const {
    const QString path = QDir(folder).filePath(fileName());
    const QByteArray data = encode();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file.write(data) != data.size() || !file.commit()) {
        throw Error(QStringLiteral("Quillet"), 1,
                    QStringLiteral("Could not write “%1”: %2.").arg(path, file.errorString()));
    }
}

std::optional<RecordingManifest> RecordingManifest::read(const QString& folder) {
    const QString path = QDir(folder).filePath(fileName());
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0 && errno == ENOENT) {
        return std::nullopt;
    }
    QByteArray json;
    try {
        json = PlainFile::read(path, kMaximumBytes,
                               QStringLiteral("“%1” is larger than any recording's details")
                                   .arg(QDir::toNativeSeparators(path)));
    } catch (const Error& e) {
        QString why = e.description();
        if (why.endsWith(QLatin1Char('.'))) {
            why.chop(1);
        }
        throw manifestError(why);
    }
    return decode(json, folder);
}

} // namespace quillet
