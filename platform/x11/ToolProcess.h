#pragma once

#include <QString>
#include <QStringList>
#include <QThread>
#include <functional>

class QProcess;

namespace quillet::x11 {

// One run of a command-line tool on a thread of its own, so that waiting for
// the tool and reading its error output never hold up the main thread.
class ToolProcess {
public:
    struct Ending {
        // False when the tool could not be started; launchError says why.
        bool started = false;
        QString launchError;
        bool crashed = false;
        int exitCode = 0;
        // Standard error as UTF-8; empty when it is not valid UTF-8.
        QString errorText;
    };

    // Starts the tool at once. `ended` is called exactly once, on the tool's
    // thread, unless the ToolProcess is destroyed first.
    ToolProcess(const QString& program, const QStringList& arguments,
                std::function<void(Ending)> ended);
    // Ends a tool that still runs and waits for it.
    ~ToolProcess();

    ToolProcess(const ToolProcess&) = delete;
    ToolProcess& operator=(const ToolProcess&) = delete;

private:
    QThread m_thread;
    // Lives on m_thread and is deleted there.
    QProcess* m_process;
};

} // namespace quillet::x11
