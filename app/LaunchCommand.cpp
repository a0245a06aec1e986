#include "LaunchCommand.h"

#include <QCoreApplication>
#include <array>

namespace quillet {

namespace {

// The name is kept without its dashes because the same text passes between instances; parsing cuts
// the dashes off and messages put them back.
struct CommandOption {
    LaunchCommand command;
    const char* name;
    const char* help;
};

// In the order --help lists them.
constexpr std::array<CommandOption, 12> commandOptions{{
    {LaunchCommand::recordDisplay, "record-display",
     QT_TRANSLATE_NOOP("LaunchCommand", "record a whole display (click the one to record)")},
    {LaunchCommand::recordWindow, "record-window",
     QT_TRANSLATE_NOOP("LaunchCommand", "record one window (click the window to record)")},
    {LaunchCommand::recordArea, "record-area",
     QT_TRANSLATE_NOOP("LaunchCommand", "record an area of a display (drag a rectangle)")},
    {LaunchCommand::toggleRecord, "toggle-record",
     QT_TRANSLATE_NOOP("LaunchCommand", "record a whole display, or stop the recording that runs")},
    {LaunchCommand::stop, "stop",
     QT_TRANSLATE_NOOP("LaunchCommand", "stop the recording and save it")},
    {LaunchCommand::pause, "pause", QT_TRANSLATE_NOOP("LaunchCommand", "pause the recording")},
    {LaunchCommand::resume, "resume",
     QT_TRANSLATE_NOOP("LaunchCommand", "resume the paused recording")},
    {LaunchCommand::togglePause, "toggle-pause",
     QT_TRANSLATE_NOOP("LaunchCommand", "pause the recording, or resume it")},
    {LaunchCommand::screenshotArea, "screenshot-area",
     QT_TRANSLATE_NOOP("LaunchCommand",
                       "take a screenshot of an area (drag a rectangle, or click a window)")},
    {LaunchCommand::screenshotWindow, "screenshot-window",
     QT_TRANSLATE_NOOP("LaunchCommand", "take a screenshot of a window")},
    {LaunchCommand::screenshotScreen, "screenshot-screen",
     QT_TRANSLATE_NOOP("LaunchCommand", "take a screenshot of the whole screen")},
    {LaunchCommand::show, "show", QT_TRANSLATE_NOOP("LaunchCommand", "open the panel")},
}};

const QString dashes = QStringLiteral("--");

} // namespace

QString commandName(LaunchCommand command) {
    for (const CommandOption& option : commandOptions) {
        if (option.command == command) {
            return QLatin1String(option.name);
        }
    }
    return {};
}

std::optional<LaunchCommand> commandNamed(const QString& name) {
    for (const CommandOption& option : commandOptions) {
        if (name == QLatin1String(option.name)) {
            return option.command;
        }
    }
    return std::nullopt;
}

CommandLine readCommandLine(const QStringList& arguments) {
    CommandLine line;
    auto usageError = [&line](QString error) {
        line.action = CommandLine::Action::usageError;
        line.command.reset();
        line.error = std::move(error);
        return line;
    };
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            line.action = CommandLine::Action::help;
            line.command.reset();
            return line;
        }
        if (argument == QLatin1String("--version")) {
            line.action = CommandLine::Action::version;
            line.command.reset();
            return line;
        }
        if (argument.startsWith(QLatin1String("--verify-"))) {
            continue;
        }
        const std::optional<LaunchCommand> command =
            argument.startsWith(dashes) ? commandNamed(argument.mid(2)) : std::nullopt;
        if (!command) {
            return usageError(
                QCoreApplication::translate("LaunchCommand", "unknown argument \"%1\"")
                    .arg(argument));
        }
        if (line.command && *line.command != *command) {
            return usageError(QCoreApplication::translate(
                                  "LaunchCommand", "give one command at a time, not both %1 and %2")
                                  .arg(dashes + commandName(*line.command), argument));
        }
        line.command = command;
    }
    return line;
}

QString commandLineHelp() {
    // The commands themselves are the same in every language.
    QString text = QCoreApplication::translate(
        "LaunchCommand", "Usage: quillet [COMMAND]\n"
                         "\n"
                         "Quillet records the screen and takes screenshots from the system tray.\n"
                         "With a command, a running Quillet carries it out, as the panel's button\n"
                         "would; when none runs, Quillet starts and then carries it out. Bind the\n"
                         "commands to keys in your desktop's keyboard settings.\n"
                         "\n"
                         "Commands:\n");
    for (const CommandOption& option : commandOptions) {
        text += QStringLiteral("  --%1%2\n")
                    .arg(QLatin1String(option.name), -20)
                    .arg(QCoreApplication::translate("LaunchCommand", option.help));
    }
    text += QStringLiteral("  --%1%2\n")
                .arg(QStringLiteral("help"), -20)
                .arg(QCoreApplication::translate("LaunchCommand", "show this help"));
    text += QStringLiteral("  --%1%2\n")
                .arg(QStringLiteral("version"), -20)
                .arg(QCoreApplication::translate("LaunchCommand", "show Quillet's version"));
    text += QCoreApplication::translate(
        "LaunchCommand",
        "\n"
        "Exit status: 0 when the command was carried out or has begun, 1 when Quillet\n"
        "cannot do it now (the reason is printed), 2 for an argument it does not know.\n");
    return text;
}

QStringList commandLineOptions() {
    QStringList options;
    for (const CommandOption& option : commandOptions) {
        options << dashes + QLatin1String(option.name);
    }
    options << QStringLiteral("--help") << QStringLiteral("--version");
    return options;
}

std::optional<QString> commandRefusal(LaunchCommand command, const CaptureActivity& activity) {
    if (command == LaunchCommand::show) {
        return std::nullopt;
    }
    // Every capture button is off while the screenshot tool runs.
    if (activity.screenshotCapturing) {
        return QCoreApplication::translate("LaunchCommand", "A screenshot is being taken.");
    }
    if (command == LaunchCommand::toggleRecord) {
        command = activity.recording ? LaunchCommand::stop : LaunchCommand::recordDisplay;
    }
    const bool pausing = command == LaunchCommand::pause || command == LaunchCommand::resume ||
                         command == LaunchCommand::togglePause;
    if (command == LaunchCommand::stop || pausing) {
        if (activity.recording) {
            if (command == LaunchCommand::pause && activity.paused) {
                return QCoreApplication::translate("LaunchCommand",
                                                   "The recording is already paused.");
            }
            if (command == LaunchCommand::resume && !activity.paused) {
                return QCoreApplication::translate("LaunchCommand", "The recording is not paused.");
            }
            return std::nullopt;
        }
        if (activity.recorderBusy) {
            return QCoreApplication::translate("LaunchCommand", "Quillet is busy: %1")
                .arg(activity.status);
        }
        return QCoreApplication::translate("LaunchCommand", "Quillet is not recording.");
    }
    // Record and the screenshot buttons are there only while the recorder
    // is idle.
    if (activity.recording) {
        return QCoreApplication::translate("LaunchCommand", "Quillet is already recording (%1).")
            .arg(activity.elapsed);
    }
    if (activity.recorderBusy) {
        return QCoreApplication::translate("LaunchCommand", "Quillet is busy: %1")
            .arg(activity.status);
    }
    return std::nullopt;
}

} // namespace quillet
