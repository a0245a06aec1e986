#include "app/LaunchCommand.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

// The manual page and the bash completion name exactly the options of the
// command table, in its order, so a new command cannot be left out of them.
namespace quillet {
namespace {

QString sourceFile(const char* path) {
    QFile file(QStringLiteral(QUILLET_SOURCE_DIR "/") + QLatin1String(path));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text)) << path;
    return QString::fromUtf8(file.readAll());
}

std::string joined(const QStringList& options) {
    return options.join(QLatin1Char(' ')).toStdString();
}

// The long options a line of roff names, written "\-\-record\-display".
QStringList longOptions(const QString& roff) {
    static const QRegularExpression option(QStringLiteral(R"(\\-\\-[a-z0-9]+(?:\\-[a-z0-9]*)*)"));
    QStringList options;
    for (const QRegularExpressionMatch& match : option.globalMatch(roff)) {
        options << match.captured().remove(QLatin1Char('\\'));
    }
    return options;
}

TEST(CommandDocumentation, TheManualPageHasAnEntryForEveryOption) {
    const QStringList lines = sourceFile("data/quillet.1").split(QLatin1Char('\n'));
    QStringList entries;
    QStringList mentioned;
    bool commands = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines.at(i);
        if (line.startsWith(QLatin1String(".SH "))) {
            commands = line == QLatin1String(".SH COMMANDS");
        }
        if (commands && line == QLatin1String(".TP") && i + 1 < lines.size()) {
            entries << longOptions(lines.at(i + 1));
        }
        mentioned << longOptions(line);
    }
    EXPECT_EQ(joined(entries), joined(commandLineOptions()));
    // Elsewhere the page names only those, and the self-checks' prefix.
    const QStringList known = commandLineOptions() << QStringLiteral("--verify-");
    for (const QString& option : mentioned) {
        EXPECT_TRUE(known.contains(option)) << option.toStdString();
    }
}

TEST(CommandDocumentation, TheBashCompletionOffersEveryOption) {
    static const QRegularExpression list(QStringLiteral(R"(local options='([^']*)')"));
    const QRegularExpressionMatch match = list.match(sourceFile("data/quillet.bash-completion"));
    ASSERT_TRUE(match.hasMatch());
    EXPECT_EQ(joined(match.captured(1).split(QLatin1Char(' '))), joined(commandLineOptions()));
}

} // namespace
} // namespace quillet
