#include "InputDocument.h"

#include "base/Error.h"
#include "base/PlainFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <cmath>

namespace quillet {

namespace {

const QString domain = QStringLiteral("Quillet");

// More than a recording makes: a click or a key every 50 ms for ten hours.
constexpr qsizetype kMaximumEntries = 720'000;
// About 100 bytes an entry.
constexpr qint64 kMaximumBytes = 96 << 20;

Error malformed(const QString& what) {
    return Error(domain, 1,
                 QCoreApplication::translate("InputDocument", "The input record is damaged (%1).")
                     .arg(what));
}

double number(const QJsonObject& object, const char* key) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isDouble() || !std::isfinite(value.toDouble())) {
        throw malformed(QLatin1String(key));
    }
    return value.toDouble();
}

bool flag(const QJsonObject& object, const char* key) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isBool()) {
        throw malformed(QLatin1String(key));
    }
    return value.toBool();
}

QJsonArray array(const QJsonObject& object, const char* key) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isArray() || value.toArray().size() > kMaximumEntries) {
        throw malformed(QLatin1String(key));
    }
    return value.toArray();
}

QJsonObject entry(const QJsonValue& value, const char* in) {
    if (!value.isObject()) {
        throw malformed(QLatin1String(in));
    }
    return value.toObject();
}

} // namespace

QByteArray InputDocument::encode(const InputTimeline& timeline) {
    QJsonArray clicks;
    for (const InputClick& click : timeline.clicks) {
        clicks.append(QJsonObject{{"t", click.time},
                                  {"button", click.button},
                                  {"pressed", click.pressed},
                                  {"x", click.position.x()},
                                  {"y", click.position.y()}});
    }
    QJsonArray keys;
    for (const InputKey& key : timeline.keys) {
        keys.append(QJsonObject{{"t", key.time},
                                {"key", key.key},
                                {"special", key.special},
                                {"shift", key.shift},
                                {"control", key.control},
                                {"alt", key.alt},
                                {"super", key.super}});
    }
    QJsonArray pointer;
    for (const InputPointer& at : timeline.pointer) {
        pointer.append(QJsonObject{{"t", at.time}, {"x", at.position.x()}, {"y", at.position.y()}});
    }
    const QJsonObject document{
        {"version", InputTimeline::version},
        {"width", timeline.frame.width()},
        {"height", timeline.frame.height()},
        {"clicksAndKeys", timeline.clicksAndKeys},
        {"typedText", timeline.typedText},
        {"clicks", clicks},
        {"keys", keys},
        {"pointer", pointer},
    };
    return QJsonDocument(document).toJson(QJsonDocument::Compact);
}

InputTimeline InputDocument::decode(const QByteArray& json) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        throw malformed(error.errorString());
    }
    const QJsonObject root = document.object();
    const double version = number(root, "version");
    if (version != InputTimeline::version) {
        throw Error(
            domain, 1,
            QCoreApplication::translate(
                "InputDocument", "The input record was written by a newer Quillet (version %1).")
                .arg(version));
    }
    InputTimeline timeline;
    const double width = number(root, "width");
    const double height = number(root, "height");
    if (width < 0 || height < 0 || width > 1 << 16 || height > 1 << 16) {
        throw malformed(QStringLiteral("size"));
    }
    timeline.frame = QSize(int(width), int(height));
    timeline.clicksAndKeys = flag(root, "clicksAndKeys");
    timeline.typedText = flag(root, "typedText");
    for (const QJsonValue& value : array(root, "clicks")) {
        const QJsonObject click = entry(value, "clicks");
        const double button = number(click, "button");
        if (button < 1 || button > 32) {
            throw malformed(QStringLiteral("button"));
        }
        timeline.clicks.push_back({number(click, "t"), int(button), flag(click, "pressed"),
                                   QPointF(number(click, "x"), number(click, "y"))});
    }
    for (const QJsonValue& value : array(root, "keys")) {
        const QJsonObject key = entry(value, "keys");
        const QJsonValue name = key.value(QLatin1String("key"));
        if (!name.isString() || name.toString().isEmpty() || name.toString().size() > 32) {
            throw malformed(QStringLiteral("key"));
        }
        timeline.keys.push_back({number(key, "t"), name.toString(), flag(key, "special"),
                                 flag(key, "shift"), flag(key, "control"), flag(key, "alt"),
                                 flag(key, "super")});
    }
    for (const QJsonValue& value : array(root, "pointer")) {
        const QJsonObject at = entry(value, "pointer");
        timeline.pointer.push_back({number(at, "t"), QPointF(number(at, "x"), number(at, "y"))});
    }
    return timeline;
}

InputTimeline InputDocument::read(const QString& path) {
    const QString shown = QDir::toNativeSeparators(path);
    const QByteArray json = PlainFile::read(
        path, kMaximumBytes,
        QCoreApplication::translate("InputDocument",
                                    "“%1” is larger than any input record, so it was not read.")
            .arg(shown));
    try {
        return decode(json);
    } catch (const Error& e) {
        throw Error(domain, 1,
                    QCoreApplication::translate("InputDocument", "Could not read “%1”: %2")
                        .arg(shown, e.description()));
    }
}

void InputDocument::write(const InputTimeline& timeline, const QString& path) {
    const QByteArray json = encode(timeline);
    QSaveFile file(path);
    const auto fail = [&] {
        throw Error(domain, 1,
                    QCoreApplication::translate("InputDocument", "Could not write “%1”: %2")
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
