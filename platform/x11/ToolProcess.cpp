/*
 * Runs one external program on a private thread and hands its outcome to a callback on that
 * thread. The constructor moves the QProcess there and queues its setup; the end of the run or a
 * failed start then fills an Ending. The destructor ends and deletes the process on the same
 * thread before stopping the thread itself.
 */
#include "ToolProcess.h"

#include <QProcess>
#include <QStringDecoder>

namespace quillet::x11 {

namespace {

QString decodeUtf8(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder(bytes);
    return decoder.hasError() ? QString() : text;
}

} // namespace

ToolProcess::ToolProcess(const QString& program, const QStringList& arguments,
                         std::function<void(Ending)> ended)
    : m_process(new QProcess) {
    m_thread.setObjectName(QStringLiteral("quillet.tool-process"));
    // Only the thread that owns an object may move it away, so this happens here, before the
    // process is used over there.
    m_process->moveToThread(&m_thread);
    m_thread.start();
    // A QProcess must be started on the thread it belongs to, so that its pipe
    // and exit notifications are handled there.
    QMetaObject::invokeMethod(
        m_process,
        [process = m_process, program, arguments, ended = std::move(ended)] {
            process->setProgram(program);
            process->setArguments(arguments);
            process->setStandardInputFile(QProcess::nullDevice());
            // Nothing reads the standard output, so it is discarded instead of piling up in the
            // QProcess buffer.
            process->setStandardOutputFile(QProcess::nullDevice());
            // Both handlers are connected before start(), which may itself report a failure. With
            // the process as context they run on its thread.
            QObject::connect(process, &QProcess::finished, process,
                             [process, ended](int exitCode, QProcess::ExitStatus status) {
                                 Ending ending;
                                 ending.started = true;
                                 ending.crashed = status == QProcess::CrashExit;
                                 ending.exitCode = ending.crashed ? 0 : exitCode;
                                 ending.errorText = decodeUtf8(process->readAllStandardError());
                                 ended(std::move(ending));
                             });
            QObject::connect(process, &QProcess::errorOccurred, process,
                             [process, ended](QProcess::ProcessError error) {
                                 // A crash also emits finished, so reporting it here as well would
                                 // call `ended` twice. After a failed start finished does not
                                 // come, and this is the only report.
                                 if (error != QProcess::FailedToStart) {
                                     return;
                                 }
                                 Ending ending;
                                 ending.launchError = process->errorString();
                                 ended(std::move(ending));
                             });
            process->start();
        },
        Qt::QueuedConnection);
}

ToolProcess::~ToolProcess() {
    // Queued behind the constructor's call, so the setup has run by then. It blocks until done, so
    // destroying the object on the tool's own thread, for instance inside `ended`, would deadlock.
    QMetaObject::invokeMethod(
        m_process,
        [process = m_process] {
            // Disconnected first, so that ending the tool below does not call `ended`.
            QObject::disconnect(process, nullptr, nullptr, nullptr);
            if (process->state() != QProcess::NotRunning) {
                // A selection tool holds the pointer and keyboard grabs; it
                // must not outlive its owner.
                process->terminate();
                // The tool gets one second to end by itself. A kill cannot be ignored, so the wait
                // after it has no limit.
                if (!process->waitForFinished(1000)) {
                    process->kill();
                    process->waitForFinished(-1);
                }
            }
            delete process;
        },
        Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

} // namespace quillet::x11
