#include "LaunchCommand.h"

#include <array>

namespace quillet {

namespace {

struct CommandOption {
    LaunchCommand command;
    const char* name;
    const char* help;
};

// In the order --help lists them.
constexpr std::array<CommandOption, 12> commandOptions{{
    {LaunchCommand::recordDisplay, "record-display",
     "record a whole display (click the one to record)"},
    {LaunchCommand::recordWindow, "record-window",
     "record one window (click the window to record)"},
    {LaunchCommand::recordArea, "record-area", "record an area of a display (drag a rectangle)"},
    {LaunchCommand::toggleRecord, "toggle-record",
     "record a whole display, or stop the recording that runs"},
    {LaunchCommand::stop, "stop", "stop the recording and save it"},
    {LaunchCommand::pause, "pause", "pause the recording"},
    {LaunchCommand::resume, "resume", "resume the paused recording"},
    {LaunchCommand::togglePause, "toggle-pause", "pause the recording, or resume it"},
    {LaunchCommand::screenshotArea, "screenshot-area",
     "take a screenshot of an area (drag a rectangle, or click a window)"},
    {LaunchCommand::screenshotWindow, "screenshot-window", "take a screenshot of a window"},
    {LaunchCommand::screenshotScreen, "screenshot-screen", "take a screenshot of the whole screen"},
    {LaunchCommand::show, "show", "open the panel"},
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
            return usageError(QStringLiteral("unknown argument \"%1\"").arg(argument));
        }
        if (line.command && *line.command != *command) {
            return usageError(QStringLiteral("give one command at a time, not both %1 and %2")
                                  .arg(dashes + commandName(*line.command), argument));
        }
        line.command = command;
    }
    return line;
}

QString commandLineHelp() {
    QString text =
        QStringLiteral("Usage: quillet [COMMAND]\n"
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
                    .arg(QLatin1String(option.help));
    }
    text += QStringLiteral("  --%1%2\n").arg(QStringLiteral("help"), -20).arg("show this help");
    text += QStringLiteral("  --%1%2\n")
                .arg(QStringLiteral("version"), -20)
                .arg("show Quillet's version");
    text += QStringLiteral(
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
        return QStringLiteral("A screenshot is being taken.");
    }
    if (command == LaunchCommand::toggleRecord) {
        command = activity.recording ? LaunchCommand::stop : LaunchCommand::recordDisplay;
    }
    const bool pausing = command == LaunchCommand::pause || command == LaunchCommand::resume ||
                         command == LaunchCommand::togglePause;
    if (command == LaunchCommand::stop || pausing) {
        if (activity.recording) {
            if (command == LaunchCommand::pause && activity.paused) {
                return QStringLiteral("The recording is already paused.");
            }
            if (command == LaunchCommand::resume && !activity.paused) {
                return QStringLiteral("The recording is not paused.");
            }
            return std::nullopt;
        }
        if (activity.recorderBusy) {
            return QStringLiteral("Quillet is busy: %1").arg(activity.status);
        }
        return QStringLiteral("Quillet is not recording.");
    }
    // Record and the screenshot buttons are there only while the recorder
    // is idle.
    if (activity.recording) {
        return QStringLiteral("Quillet is already recording (%1).").arg(activity.elapsed);
    }
    if (activity.recorderBusy) {
        return QStringLiteral("Quillet is busy: %1").arg(activity.status);
    }
    return std::nullopt;
}

} // namespace quillet
