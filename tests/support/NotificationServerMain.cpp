// The notification fixture as a program, for tests and trials that run
// Quillet itself: prints one JSON line for each notification and each item
// it is asked to show; reads "invoke ID KEY" and "close ID" lines.
//
//   quillet_test_notification_server [--markup]
#include "NotificationServer.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>
#include <cstdio>
#include <unistd.h>

using quillet::test::NotificationServer;

namespace {
// Compact JSON holds no line breaks, so one object is one line. The flush is needed because stdout
// is buffered when it is a pipe, and a waiting reader would not see the line yet.
void print(const QJsonObject& object) {
    std::fputs(QJsonDocument(object).toJson(QJsonDocument::Compact).constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList capabilities{QStringLiteral("actions"), QStringLiteral("body")};
    if (app.arguments().contains(QStringLiteral("--markup"))) {
        capabilities << QStringLiteral("body-markup");
    }
    NotificationServer server(capabilities);
    if (!server.registered()) {
        std::fputs("notification server: the names are taken or there is no session bus\n", stderr);
        return 1;
    }
    // The server stores the entry before it emits, so back() is the notification just received.
    QObject::connect(&server, &NotificationServer::notified, [&server] {
        const auto& n = server.notifications().back();
        QJsonObject hints;
        for (auto it = n.hints.begin(); it != n.hints.end(); ++it) {
            hints.insert(it.key(), QJsonValue::fromVariant(it.value()));
        }
        QJsonObject object{{"id", int(n.id)},   {"app", n.appName},
                           {"icon", n.appIcon}, {"summary", n.summary},
                           {"body", n.body},    {"actions", QJsonArray::fromStringList(n.actions)},
                           {"hints", hints}};
        // Only the size is printed: a picture of 64 by 48 gives [64,48]. Without a readable
        // picture the field is left out.
        if (!n.image.isNull()) {
            object.insert("image", QJsonArray{n.image.width(), n.image.height()});
        }
        print(object);
    });
    QObject::connect(&server, &NotificationServer::revealedItems, [&server] {
        print({{"reveal", QJsonArray::fromStringList(server.revealed().back())}});
    });
    // Printed once the names are held and both handlers are connected, so a program that waits for
    // this line can start sending right away.
    print({{"ready", true}});

    // Runs until it is ended; standard input may be closed from the start.
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    // Holds an unfinished line between reads: after "close 3\nclo" the first command runs and
    // "clo" waits for the rest.
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char chunk[4096];
        const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
        // At end of input the descriptor stays readable, and the notifier would fire without
        // pause. Switching it off ends the commands but not the program.
        if (got <= 0) {
            input.setEnabled(false);
            return;
        }
        pending.append(chunk, got);
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QStringList words =
                QString::fromUtf8(pending.left(end)).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            pending.remove(0, end + 1);
            // Lines with another word or word count are ignored, so a key cannot contain spaces.
            // An id that is not a number becomes 0.
            if (words.size() == 3 && words[0] == QLatin1String("invoke")) {
                server.invokeAction(words[1].toUInt(), words[2]);
            } else if (words.size() == 2 && words[0] == QLatin1String("close")) {
                server.close(words[1].toUInt());
            }
        }
    });
    return QCoreApplication::exec();
}
