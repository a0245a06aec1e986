#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace quillet {

// What a launch can ask of Quillet besides starting: the panel's buttons,
// for key bindings. The running instance carries a command out; a launch
// with no instance running starts Quillet and then carries it out.
enum class LaunchCommand {
    show,
    recordDisplay,
    recordWindow,
    recordArea,
    // Record the display as recordDisplay does, or stop the recording that
    // runs: one key for both.
    toggleRecord,
    stop,
    pause,
    resume,
    togglePause,
    screenshotArea,
    screenshotWindow,
    screenshotScreen,
};

// The command's name between instances: its option without the dashes
// ("record-display").
QString commandName(LaunchCommand command);
// The command of that name; none for a name this build does not know.
std::optional<LaunchCommand> commandNamed(const QString& name);

// What the process arguments (the program path first) ask for.
struct CommandLine {
    enum class Action { launch, help, version, usageError };
    Action action = Action::launch;
    // launch: the one command given, if any.
    std::optional<LaunchCommand> command;
    // usageError: what is wrong, one sentence.
    QString error;
};

// Accepts the commands, "--help", "--version" and anything beginning with "--verify-"
// (the self-check switches keep their meaning); every other argument is an
// error, and so are two commands at once.
CommandLine readCommandLine(const QStringList& arguments);
// The text "--help" prints.
QString commandLineHelp();
// Every option "--help" lists, in its order: the commands, then "--help"
// and "--version". The manual page and the shell completion name the same.
QStringList commandLineOptions();

// What the panel's buttons depend on at the moment a command arrives.
struct CaptureActivity {
    bool recorderBusy = false;
    bool recording = false;
    QString elapsed;
    QString status;
    bool screenshotCapturing = false;
    // The recording that runs is paused.
    bool paused = false;
};

// Why the command cannot run now, with the guard of the button it stands
// for; none when it can.
std::optional<QString> commandRefusal(LaunchCommand command, const CaptureActivity& activity);

} // namespace quillet
